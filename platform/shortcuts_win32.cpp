#include "platform/shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "config/text.h"

namespace {

// Releases a COM interface at the end of the scope.
template <typename T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
};

// Shortcuts need COM on this thread; a thread that has it already (the UI
// thread, single-threaded) keeps its own.
struct ComOnThread {
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ~ComOnThread() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
};

std::string Failure(const char* call, HRESULT result) { return Win32Failure(call, static_cast<unsigned long>(result)); }

}  // namespace

bool SaveShortcut(const std::filesystem::path& link, const ShellShortcut& shortcut, std::string& message) {
  ComOnThread com;
  Held<IShellLinkW> shell_link;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shell_link.p));
  if (FAILED(result)) {
    message = Failure("CoCreateInstance(ShellLink)", result);
    return false;
  }
  shell_link.p->SetPath(shortcut.target.c_str());
  shell_link.p->SetArguments(shortcut.arguments.c_str());
  shell_link.p->SetWorkingDirectory(shortcut.working_dir.c_str());
  shell_link.p->SetIconLocation(shortcut.icon.c_str(), 0);
  shell_link.p->SetDescription(shortcut.description.c_str());
  if (!shortcut.app_id.empty()) {
    // Best effort: without it the pin and the window merely group apart.
    Held<IPropertyStore> store;
    if (SUCCEEDED(shell_link.p->QueryInterface(IID_PPV_ARGS(&store.p)))) {
      PROPVARIANT value;
      if (SUCCEEDED(InitPropVariantFromString(shortcut.app_id.c_str(), &value))) {
        store.p->SetValue(PKEY_AppUserModel_ID, value);
        store.p->Commit();
        PropVariantClear(&value);
      }
    }
  }
  Held<IPersistFile> file;
  result = shell_link.p->QueryInterface(IID_PPV_ARGS(&file.p));
  if (SUCCEEDED(result)) result = file.p->Save(link.c_str(), TRUE);
  if (FAILED(result)) {
    message = Failure("IPersistFile::Save", result);
    return false;
  }
  return true;
}

bool ReadShortcut(const std::filesystem::path& link, ShellShortcut& shortcut) {
  ComOnThread com;
  Held<IShellLinkW> shell_link;
  Held<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shell_link.p))) ||
      FAILED(shell_link.p->QueryInterface(IID_PPV_ARGS(&file.p))) || FAILED(file.p->Load(link.c_str(), STGM_READ))) {
    return false;
  }
  std::vector<wchar_t> text(32768);
  // SLGP_RAWPATH: the path as stored, not one the shell resolved elsewhere.
  if (FAILED(shell_link.p->GetPath(text.data(), static_cast<int>(text.size()), nullptr, SLGP_RAWPATH))) return false;
  shortcut.target = text.data();
  text[0] = L'\0';
  shell_link.p->GetArguments(text.data(), static_cast<int>(text.size()));
  shortcut.arguments = text.data();
  text[0] = L'\0';
  shell_link.p->GetWorkingDirectory(text.data(), static_cast<int>(text.size()));
  shortcut.working_dir = text.data();
  return true;
}

std::filesystem::path LauncherProgram() {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return std::wstring(buffer.data(), n);
}
