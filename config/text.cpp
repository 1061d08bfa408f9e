#include "config/text.h"

#include <cstdint>
#include <type_traits>

namespace fs = std::filesystem;

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr bool kWidePaths = std::is_same_v<fs::path::value_type, wchar_t>;

// The code point starting at text[i], advancing i past it; a malformed,
// overlong or surrogate sequence gives U+FFFD and skips one byte.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  const auto byte = [&](size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  size_t length = 0;
  char32_t code = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F, smallest = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F, smallest = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07, smallest = 0x10000;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return code;
}


}  // namespace

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string FrenchSpacing(std::string_view text) {
  constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
  constexpr std::string_view kOpeningQuote = "\xC2\xAB";  // «
  constexpr std::string_view kClosingQuote = "\xC2\xBB";  // »
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ') {
      out += text[i];
      continue;
    }
    const std::string_view rest = text.substr(i + 1);
    const bool before_sign = !rest.empty() && (rest.front() == ':' || rest.front() == ';' || rest.front() == '!' ||
                                               rest.front() == '?' || rest.starts_with(kClosingQuote));
    const bool after_quote = std::string_view(out).ends_with(kOpeningQuote);
    out += before_sign || after_quote ? kNoBreakSpace : std::string_view(" ");
  }
  return out;
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t code = DecodeUtf8(text, i);
    if (sizeof(wchar_t) == 2 && code >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(code);
    }
  }
  return out;
}

namespace {

// UTF-16 code units to UTF-8; where wchar_t holds 32 bits, its units are
// whole code points and need no pairing.
template <typename Unit>
std::string UnitsToUtf8(std::basic_string_view<Unit> text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto code = static_cast<char32_t>(text[i]);
    if (sizeof(Unit) == 2 && code >= 0xD800 && code <= 0xDFFF) {
      const bool paired = code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      if (paired) {
        code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
        ++i;
      } else {
        code = kReplacement;
      }
    } else if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      code = kReplacement;
    }
    AppendUtf8(out, code);
  }
  return out;
}

}  // namespace

std::string WideToUtf8(std::wstring_view text) { return UnitsToUtf8(text); }

std::string Utf16ToUtf8(std::u16string_view text) { return UnitsToUtf8(text); }

bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    // U+FFFD written out is three bytes; a bad sequence gives it for one.
    if (DecodeUtf8(text, i) == kReplacement && i - start != 3) return false;
  }
  return true;
}

std::wstring UpperForCompare(std::wstring_view text) {
  std::wstring upper(text);
  for (wchar_t& unit : upper) {
    const auto c = static_cast<std::uint32_t>(unit);
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
      unit = static_cast<wchar_t>(c - 0x20);
    } else if (c == 0xFF) {
      unit = static_cast<wchar_t>(0x178);
    } else if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && (c & 1)) {
      unit = static_cast<wchar_t>(c - 1);  // pairs with the capital first
    } else if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !(c & 1)) {
      unit = static_cast<wchar_t>(c - 1);  // pairs with the capital second
    }
  }
  return upper;
}

fs::path PathFromUtf8(std::string_view text) {
  if constexpr (kWidePaths) return fs::path(Utf8ToWide(text));
  else return fs::path(std::string(text));
}

std::string PathUtf8(const fs::path& path) {
  if constexpr (kWidePaths) return WideToUtf8(path.wstring());
  else return path.string();
}

std::string PathText(const fs::path& path) {
  if constexpr (kWidePaths) return WideToUtf8(path.generic_wstring());
  else return path.generic_string();
}
