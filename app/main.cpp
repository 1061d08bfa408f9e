// Entry point: mode selection, start-up, the frame loop and shut-down.

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cwchar>
#include <filesystem>
#include <string>

#include "app/look.h"
#include "app/window.h"
#include "builder/builder.h"
#include "config/kit.h"
#include "config/layout.h"
#include "config/settings.h"
#include "imgui.h"
#include "imgui_impl_dx11.h"
#include "imgui_impl_win32.h"
#include "platform/elevation.h"
#include "platform/single_instance.h"
#include "ui/ui.h"

namespace {

constexpr wchar_t kClassName[] = L"Kelb2Recomp";
constexpr wchar_t kTitle[] = L"Kelb 2 Vorovi";

// Only the exact token followed by a folder selects the preparation mode;
// whatever comes after the folder is ignored.
bool IsPrepareMode(int argc, wchar_t** argv) {
  return argc >= 3 && std::wcscmp(argv[1], L"--prepare-dir") == 0;
}

std::filesystem::path FontsFolder() {
  wchar_t windows[MAX_PATH] = L"C:\\Windows";
  GetWindowsDirectoryW(windows, MAX_PATH);
  return std::filesystem::path(windows) / L"Fonts";
}

void DrawFrame(Ui& ui) {
  ImGui_ImplDX11_NewFrame();
  ImGui_ImplWin32_NewFrame();
  ImGui::NewFrame();
  DrawUi(ui);
  ImGui::Render();

  constexpr float kClear[4] = {0.09f, 0.10f, 0.11f, 1.00f};
  g_context->OMSetRenderTargets(1, &g_render_target, nullptr);
  g_context->ClearRenderTargetView(g_render_target, kClear);
  ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
  g_swap_chain->Present(1, 0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv && IsPrepareMode(argc, argv)) {
    const int code = PrepareDir(argv[2]);
    LocalFree(argv);
    return code;
  }
  LocalFree(argv);
  // The elevated preparation above is not counted: it runs while the launcher waits for it.
  if (!ClaimSingleInstance(kClassName)) return 0;

  ImGui_ImplWin32_EnableDpiAwareness();
  // One scale for the whole run, from the primary monitor; later DPI changes
  // are not followed.
  const float scale = ImGui_ImplWin32_GetDpiScaleForMonitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));

  // The executable has no icon resource 1: the system's default icon shows.
  const WNDCLASSEXW window_class = {sizeof(window_class), CS_CLASSDC, WndProc, 0, 0, instance,
                                    LoadIconW(instance, MAKEINTRESOURCEW(1)), LoadCursorW(nullptr, IDC_ARROW),
                                    nullptr, nullptr, kClassName, nullptr};
  RegisterClassExW(&window_class);
  HWND hwnd = CreateWindowExW(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              static_cast<int>(880 * scale), static_cast<int>(680 * scale), nullptr, nullptr,
                              instance, nullptr);

  if (FAILED(CreateDevice(hwnd))) {
    ReleaseDevice();
    MessageBoxW(nullptr, L"DirectX 11 est indisponible sur ce PC.", kTitle, MB_ICONERROR);
    return 1;
  }
  CreateRenderTarget();
  ShowWindow(hwnd, SW_SHOWDEFAULT);
  UpdateWindow(hwnd);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ConfigureImGui();
  ApplyLook(scale);

  // The shell's dialogs need a single-threaded apartment on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  Ui ui;
  ui.hwnd = hwnd;
  ui.root = LauncherDir();
  ui.layout = MakeLayout(ui.root, LoadSettings(SettingsFilePath(ui.root)));

  const std::filesystem::path fonts_folder = FontsFolder();
  ui.bold_font = LoadFonts(fonts_folder, ui.font_size);

  ImGui_ImplWin32_Init(hwnd);
  ImGui_ImplDX11_Init(g_device, g_context);

  builder::Builder builder(ui.layout);
  ui.builder = &builder;

  std::string settings_problem;
  ui.settings = LoadSettings(ui.layout.settings_file, settings_problem);
  if (CheckKit(ui.layout, ui.kit_missing)) ui.kit_missing.clear();
  // Before anything reads the game folder: a killed install is finished or undone first.
  ui.notice = builder::InstallNoticeAtStart(ui.layout);
  if (!settings_problem.empty()) ui.notice = settings_problem + (ui.notice.empty() ? "" : " " + ui.notice);
  ui.page = FirstPage(ui.settings, ui.layout);
  ui.notice_page = ui.page;

  bool done = false;
  while (!done) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (msg.message == WM_QUIT) done = true;
    }
    if (done) break;

    // A minimised launcher must not spin while a long build runs.
    if (IsIconic(hwnd)) {
      Sleep(50);
      continue;
    }
    ResizeSwapChainIfPending();
    DrawFrame(ui);
  }

  // The worker starts stopping while the rest shuts down; destroying the
  // Builder on return waits for it, then destroying ui waits for a disc check.
  if (builder.running) builder.cancel_requested = true;
  ImGui_ImplDX11_Shutdown();
  ImGui_ImplWin32_Shutdown();
  ImGui::DestroyContext();
  ReleaseDevice();
  CoUninitialize();
  DestroyWindow(hwnd);
  UnregisterClassW(kClassName, instance);
  return 0;
}
