// The reference kit's stand-in for the built game: a window that shows the
// command line it was started with and the kelb2.toml of its working folder,
// so a demo run shows what the launcher handed over.
//
// With REFKIT_GAME_REPORT set to a file path, it writes the same text there
// and exits at once instead (for tests without a display).

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring g_text;

std::wstring ReadConfig() {
  HANDLE file = CreateFileW(L"kelb2.toml", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return L"(pas de kelb2.toml dans le dossier de travail)";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  return text;
}

std::wstring Describe() {
  std::wstring text = L"Kelb 2 — jeu de démonstration du kit de référence\r\n\r\nArguments :\r\n";
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv && i < argc; ++i) text += L"  " + std::wstring(argv[i]) + L"\r\n";
  LocalFree(argv);
  wchar_t folder[32768];
  const DWORD n = GetCurrentDirectoryW(32768, folder);
  text += L"\r\nDossier de travail : " + std::wstring(folder, n) + L"\r\n\r\nkelb2.toml :\r\n";
  std::wstring config = ReadConfig();
  for (size_t i = 0; i < config.size(); ++i) {
    if (config[i] == L'\n' && (i == 0 || config[i - 1] != L'\r')) text += L'\r';
    text += config[i];
  }
  return text;
}

bool WriteReport(const std::wstring& path) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, g_text.data(), static_cast<int>(g_text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, g_text.data(), static_cast<int>(g_text.size()), bytes.data(), n, nullptr, nullptr);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok;
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT area;
      GetClientRect(window, &area);
      FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&area, -16, -16);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0xF0, 0x73, 0x1F));
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      DrawTextW(dc, g_text.c_str(), static_cast<int>(g_text.size()), &area, DT_LEFT | DT_TOP | DT_WORDBREAK);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  g_text = Describe();

  wchar_t report[32768];
  const DWORD n = GetEnvironmentVariableW(L"REFKIT_GAME_REPORT", report, 32768);
  if (n > 0 && n < 32768) return WriteReport(std::wstring(report, n)) ? 0 : 1;

  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WndProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"Kelb2RefkitGame";
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, window_class.lpszClassName, L"Kelb 2 (kit de référence)", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 900, 600, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, show);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
