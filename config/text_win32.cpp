#include "config/text.h"

#include <windows.h>

#include <filesystem>
#include <new>

static_assert(kAnsiCodePage == CP_ACP && kOemCodePage == CP_OEMCP);

CodePageText ReadCodePage(std::string_view text, unsigned code_page) {
  CodePageText read;
  CPINFO info{};
  // A code page of longer sequences (UTF-8, GB 18030) has no simple way to
  // find where a character ends: the whole text is then one character.
  const bool whole = !GetCPInfo(code_page, &info) || info.MaxCharSize > 2;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = whole ? text.size() - at : 1;
    if (!whole && info.MaxCharSize == 2 && at + 1 < text.size() &&
        IsDBCSLeadByteEx(code_page, static_cast<BYTE>(text[at]))) {
      length = 2;
    }
    const int size = static_cast<int>(length);
    const int count = MultiByteToWideChar(code_page, 0, text.data() + at, size, nullptr, 0);
    std::wstring units(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0) MultiByteToWideChar(code_page, 0, text.data() + at, size, units.data(), count);
    for (wchar_t unit : units) {
      read.units += unit;
      read.byte_begin.push_back(at);
      read.byte_end.push_back(at + length);
    }
    at += length;
  }
  return read;
}

std::string SystemMessage(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD n = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "erreur " + std::to_string(code);
  return WideToUtf8(text);
}

std::string Win32Failure(const char* call, unsigned long code) {
  return std::string(call) + " : " + SystemMessage(code);
}

std::string Win32Failure(const char* call) { return Win32Failure(call, GetLastError()); }

std::string ErrorText(const std::error_code& ec) {
  if (ec.category() == std::system_category()) return SystemMessage(static_cast<unsigned long>(ec.value()));
  switch (static_cast<std::errc>(ec.value())) {
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted: return "accès refusé";
    case std::errc::filename_too_long: return "chemin trop long";
    case std::errc::invalid_argument: return "nom de fichier invalide";
    case std::errc::io_error: return "erreur de lecture";
    case std::errc::no_space_on_device: return "disque plein";
    case std::errc::is_a_directory: return "un dossier porte ce nom";
    case std::errc::too_many_symbolic_link_levels:
      return "un lien s'y trouve, laissé en place pour ne pas toucher à ce qu'il vise";
    default: return ec.message();
  }
}

std::string ExceptionText(std::exception_ptr error) noexcept {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const std::filesystem::filesystem_error& e) {
      std::string text = ErrorText(e.code());
      if (!e.path1().empty()) text += " (" + PathText(e.path1()) + ")";
      return text;
    } catch (const std::system_error& e) {
      return ErrorText(e.code());
    } catch (const std::bad_alloc&) {
      return "mémoire insuffisante";
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "erreur inconnue";
    }
  } catch (...) {
    // Building the text itself failed (out of memory): an empty message
    // still lets the caller end the run.
    return {};
  }
}
