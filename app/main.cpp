// Entry point: mode selection, start-up, the frame loop and shut-down.

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/frame_pacing.h"
#include "app/frame_picture.h"
#include "app/look.h"
#include "app/startup_trace.h"
#include "app/window.h"
#include "builder/builder.h"
#include "builder/dlss_files.h"
#include "config/game.h"
#include "config/kit.h"
#include "config/layout.h"
#include "config/settings.h"
#include "config/text.h"
#include "imgui.h"
#include "imgui_impl_dx11.h"
#include "imgui_impl_win32.h"
#include "platform/elevation.h"
#include "platform/game_mode.h"
#include "platform/machine.h"
#include "platform/pad.h"
#include "platform/single_instance.h"
#include "platform/shortcuts.h"
#include "ui/actions.h"
#include "ui/game_launch.h"
#include "ui/pages.h"
#include "ui/run_signals.h"
#include "ui/ui.h"

namespace {

constexpr const wchar_t* kClassName = kKelb2.window_class;
constexpr wchar_t kTitle[] = L"Kelb 2 Vorovi";

// Only the exact token followed by a folder selects the preparation mode;
// whatever comes after the folder is ignored.
bool IsPrepareMode(const std::vector<std::wstring>& args) {
  return args.size() >= 3 && args[1] == L"--prepare-dir";
}

std::filesystem::path FontsFolder() {
  wchar_t windows[MAX_PATH] = L"C:\\Windows";
  GetWindowsDirectoryW(windows, MAX_PATH);
  return std::filesystem::path(windows) / L"Fonts";
}

// The benchmark of the frame loop builds the launcher once more with this
// set, to measure it against a loop that draws every refresh.
#ifndef KELB2_ALWAYS_DRAW
#define KELB2_ALWAYS_DRAW 0
#endif

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The picture last presented (app/frame_picture.h); empty when the next frame
// is presented whatever it shows: the window was exposed or shown again.
std::optional<std::uint64_t> g_presented;
// A frame that shows nothing new waits this long for input instead, as the
// present it saves would have waited for the display.
constexpr DWORD kUnchangedFrameWait = 16;

// Dispatches every waiting message; true when one of them may change what is
// drawn. `quit` is set when WM_QUIT came.
bool DrainMessages(FramePacing& pacing, bool& quit) {
  bool any = false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (ChangesWhatIsDrawn(pacing, msg.message, static_cast<std::int64_t>(msg.lParam))) any = true;
    // Uncovered without a compositor, the window's content is gone: the next
    // frame is presented even if it shows nothing new.
    if (msg.message == WM_PAINT) g_presented.reset();
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (msg.message == WM_QUIT) quit = true;
  }
  return any;
}

void WaitForMessage(DWORD milliseconds) {
  MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// Something on screen moves without input: the build's progress and timer,
// the disc check's outcome, a text field's cursor.
bool Busy(const Ui& ui) {
  const auto pending = [](const auto& future) {
    return future.valid() && future.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  };
  const bool verifying = ui.verify.job.has_value();
  return ui.builder->running.load() || pending(ui.iso.checking) || pending(ui.home.steam_closing) ||
         pending(ui.uninstall.running) || verifying || ImGui::GetIO().WantTextInput;
}

// What the window procedure recorded for the interface: a close (asked
// first while a build runs), a dropped file, a new monitor scale. True when
// the window is gone and only the quit message is left to come.
bool TakeWindowEvents(Ui& ui, HWND hwnd) {
  if (g_close_requested) {
    g_close_requested = false;
    if (ui.builder->running.load()) {
      ui.build.stop_question = ui.build.close_after_stop = true;
    } else if (UninstallUnderWay(ui)) {
      // Closing now would leave a process without a window until it ends.
      ui.uninstall.close_after = true;
    } else {
      ui.close_now = true;
    }
  }
  if (ui.close_now) {
    ui.close_now = false;
    DestroyWindow(hwnd);
    return true;
  }
  if (!g_dropped_file.empty()) {
    DropFile(ui, std::filesystem::path(g_dropped_file));
    g_dropped_file.clear();
  }
  if (g_play_requested) {
    g_play_requested = false;
    PlayFromAnotherStart(ui, Busy(ui));
  }
  if (g_dpi_scale_pending > 0.0f) {
    ApplyLook(g_dpi_scale_pending);
    g_dpi_scale_pending = 0.0f;
  }
  return false;
}

// The interface of one frame, as the library's draw data.
void BuildFrame(Ui& ui) {
  ImGui_ImplDX11_NewFrame();
  ImGui_ImplWin32_NewFrame();
  ImGui::NewFrame();
  DrawUi(ui);
  ImGui::Render();
}

void PresentFrame() {
  constexpr float kClear[4] = {0.09f, 0.10f, 0.11f, 1.00f};
  g_context->OMSetRenderTargets(1, &g_render_target, nullptr);
  g_context->ClearRenderTargetView(g_render_target, kClear);
  ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
  g_swap_chain->Present(1, 0);
}

void DrawFrame(Ui& ui) {
  BuildFrame(ui);
  const ImDrawData& data = *ImGui::GetDrawData();
  const std::uint64_t picture = PictureFingerprint(data);
  if (!KELB2_ALWAYS_DRAW && g_presented == picture && !HasTextureWork(data)) {
    WaitForMessage(kUnchangedFrameWait);
    return;
  }
  PresentFrame();
  g_presented = picture;
}

// The window back after the game, drawn before it shows as at start-up.
void ShowDrawn(Ui& ui, HWND hwnd) {
  if (ui.under_wine) ShowTransparent(hwnd, SW_SHOW);
  g_presented.reset();
  DrawFrame(ui);
  WaitForGpu();
  if (ui.under_wine) {
    MakeOpaque(hwnd);
  } else {
    ShowWindow(hwnd, SW_SHOW);
  }
  SetForegroundWindow(hwnd);
}

// While the game "JOUER" started runs, the launcher steps aside: a handheld's
// compositor shows one window at a time and would flicker between the two.
// It comes back when the game ends, with a line if it crashed. False when
// the session asked the launcher to quit meanwhile.
bool StepAsideWhileGameRuns(Ui& ui, HWND hwnd, FramePacing& pacing) {
  ShowWindow(hwnd, SW_HIDE);
  bool quit = false;
  while (!quit && FollowGame(ui, 0)) {
    HANDLE game = ui.game.handle;
    MsgWaitForMultipleObjectsEx(1, &game, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    DrainMessages(pacing, quit);
  }
  if (quit) return false;
  // A start that asked to play meanwhile met the game running: answered.
  g_play_requested = false;
  // The keys of the last minutes went to the game. The Return that pressed
  // "JOUER" went down here and up there: still down for the library, it
  // would swallow the next press.
  ImGui::GetIO().ClearEventsQueue();
  ImGui::GetIO().ClearInputKeys();
  ShowDrawn(ui, hwnd);
  pacing.last_message = Seconds();
  return true;
}

// The launcher's command line, split as Windows splits it; read once.
std::vector<std::wstring> CommandLineArguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args;
  if (argv) args.assign(argv, argv + argc);
  LocalFree(argv);
  return args;
}

// What followed "--play" when the launcher was started with it first (a
// shortcut's or Steam's launch); nothing when it was not.
std::optional<std::vector<std::wstring>> PlayArguments(const std::vector<std::wstring>& args) {
  if (args.size() < 2 || args[1] != L"--play") return std::nullopt;
  return std::vector<std::wstring>(args.begin() + 2, args.end());
}

// The main window at `scale`, or null with the failed call named in `failure`.
HWND CreateMainWindow(HINSTANCE instance, float scale, std::wstring& failure) {
  const WNDCLASSEXW window_class = {sizeof(window_class), CS_CLASSDC, WndProc, 0, 0, instance,
                                    LoadIconW(instance, MAKEINTRESOURCEW(1)), LoadCursorW(nullptr, IDC_ARROW),
                                    nullptr, nullptr, kClassName, nullptr};
  if (!RegisterClassExW(&window_class)) {
    failure = Utf8ToWide(Win32Failure("RegisterClassExW"));
    return nullptr;
  }
  HWND hwnd = CreateWindowExW(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              static_cast<int>(880 * scale), static_cast<int>(680 * scale), nullptr, nullptr,
                              instance, nullptr);
  if (!hwnd) failure = Utf8ToWide(Win32Failure("CreateWindowExW"));
  return hwnd;
}

// The settings are read once, from the file the layout names; the kit, a
// killed install and the first page are settled before the first frame.
void StartUi(Ui& ui) {
  ui.root = LauncherDir();
  ui.under_wine = !WineVersion().empty();
  ui.game_mode = InGameMode();
  std::string settings_problem;
  ui.settings = LoadSettings(SettingsFilePath(ui.root, kKelb2), settings_problem);
  ui.layout = MakeLayout(ui.root, ui.settings, kKelb2);
  MarkStartup("settings");
  if (CheckKit(ui.layout, ui.kit_missing)) {
    ui.kit_missing.clear();
  } else {
    ui.kit_absent = !KitFolderPresent(ui.layout);
  }
  ui.kit_version = KitVersion(ui.layout);
  MarkStartup("kit");
  // Before anything reads the game folder: a killed install is finished or undone first.
  std::string notice = builder::InstallNoticeAtStart(ui.layout);
  if (!settings_problem.empty()) notice = settings_problem + (notice.empty() ? "" : " " + notice);
  ui.page = FirstPage(ui.settings, ui.layout);
  ui.notice = {std::move(notice), Tone::Warning, ui.page};
  builder::UninstallUnfinished(ui.layout, &ui.uninstall.choices);
  builder::AdoptUnlistedDlssFiles(ui.layout.game);
  MarkStartup("install");
}

void RunFrameLoop(Ui& ui, HWND hwnd) {
  FramePacing pacing;
  RunSignals run_signals;
  // The first page is drawn again at once: the showing changed what it looks
  // like (activation, keyboard focus) and may leave no message in the queue.
  pacing.last_message = Seconds();
  std::optional<std::uint32_t> pad_packet;
  bool was_busy = false;
  bool quit = false;
  while (!quit) {
    const double now = Seconds();
    if (DrainMessages(pacing, quit)) pacing.last_message = now;
    if (quit) break;
    if (TakeWindowEvents(ui, hwnd)) continue;

    // The taskbar button says how the build goes, above all while minimised.
    FollowRun(run_signals, *ui.builder, hwnd, GetForegroundWindow() == hwnd && !IsIconic(hwnd), now);
    // Minimised, nothing is seen: the build goes on by itself.
    if (IsIconic(hwnd)) {
      WaitForMessage(ui.builder->running.load() ? static_cast<DWORD>(kRunSignalsPeriod * 1000.0) : INFINITE);
      continue;
    }
    const bool pad = (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad) != 0;
    if (pad) {
      const std::optional<std::uint32_t> packet = PadPacket();
      if (packet != pad_packet) pacing.last_message = now;
      pad_packet = packet;
    }
    // Work that ends (a build, a disc check) changes the page one last time.
    const bool busy = Busy(ui);
    if (busy != was_busy) pacing.last_message = now;
    was_busy = busy;
    const double refresh = ui.page == Page::Folders ? kFolderRefreshSeconds : 0.0;
    const std::uint32_t wait = KELB2_ALWAYS_DRAW ? 0 : WaitBeforeFrame(pacing, now, busy, pad, refresh);
    if (wait != 0) {
      WaitForMessage(wait == kWaitForMessage ? INFINITE : wait);
      continue;
    }
    ResizeSwapChainIfPending();
    DrawFrame(ui);
    pacing.last_frame = now;
    if (ui.game.handle && !StepAsideWhileGameRuns(ui, hwnd, pacing)) break;
  }
}

// The window, its Direct3D device and what ImGui draws with; null, after a
// box saying why, when the window or the device cannot be made.
HWND OpenWindow(HINSTANCE instance, Ui& ui) {
  ImGui_ImplWin32_EnableDpiAwareness();
  // The window opens on the primary monitor; a move to another scale comes
  // as WM_DPICHANGED.
  const float scale = ImGui_ImplWin32_GetDpiScaleForMonitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
  std::wstring failure;
  HWND hwnd = CreateMainWindow(instance, scale, failure);
  if (!hwnd) {
    MessageBoxW(nullptr, (L"La fenêtre du lanceur n'a pas pu être créée (" + failure + L").").c_str(), kTitle,
                MB_ICONERROR);
    return nullptr;
  }
  MarkStartup("window");
  if (FAILED(CreateDevice(hwnd))) {
    ReleaseDevice();
    MessageBoxW(nullptr, L"DirectX 11 est indisponible sur ce PC.", kTitle, MB_ICONERROR);
    return nullptr;
  }
  CreateRenderTarget();
  DragAcceptFiles(hwnd, TRUE);
  // A launcher run as administrator still hears a shortcut's "--play".
  ChangeWindowMessageFilterEx(hwnd, g_play_message, MSGFLT_ALLOW, nullptr);
  MarkStartup("device");

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ConfigureImGui();
  ApplyLook(scale);

  // The shell's dialogs need a single-threaded apartment on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  MarkStartup("imgui");

  ui.hwnd = hwnd;
  ui.bold_font = LoadFonts(FontsFolder(), ui.font_size);
  MarkStartup("fonts");
  ImGui_ImplWin32_Init(hwnd);
  ImGui_ImplDX11_Init(g_device, g_context);
  // Otherwise done by the first frame; here its cost is told apart.
  ImGui_ImplDX11_CreateDeviceObjects();
  MarkStartup("backend");
  return hwnd;
}

// Shown only once everything is ready and with its first frame in it: never
// a black or white window while fonts load and the kit is checked.
void ShowFirstFrame(Ui& ui, HWND hwnd) {
  if (ui.under_wine) {
    ShowTransparent(hwnd);
    MarkStartup("show");
  }
  BuildFrame(ui);
  MarkStartup("frame");
  PresentFrame();
  WaitForGpu();
  MarkStartup("render");
  if (ui.under_wine) {
    MakeOpaque(hwnd);
  } else {
    ShowWindow(hwnd, SW_SHOWDEFAULT);
  }
  MarkStartup("shown");
}

void ShutDownWindow(HINSTANCE instance, HWND hwnd) {
  ImGui_ImplDX11_Shutdown();
  ImGui_ImplWin32_Shutdown();
  ImGui::DestroyContext();
  ReleaseDevice();
  CoUninitialize();
  DestroyWindow(hwnd);
  UnregisterClassW(kClassName, instance);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  MarkStartup("process");
  const std::vector<std::wstring> args = CommandLineArguments();
  if (IsPrepareMode(args)) return PrepareDir(args[2], kKelb2);
  // The elevated preparation above is not counted: it runs while the launcher waits for it.
  // A shortcut or Steam starting the game while the launcher is open: the
  // open one is asked to play.
  g_play_message = RegisterWindowMessageW(kKelb2.play_message);
  const std::optional<std::vector<std::wstring>> play = PlayArguments(args);
  if (!ClaimSingleInstance(kKelb2.single_instance, kClassName, play && play->empty() ? g_play_message : 0)) return 0;
  // The taskbar groups the window with the shortcuts that carry the same id.
  SetCurrentProcessExplicitAppUserModelID(kKelb2.app_user_model_id);

  Ui ui;
  StartUi(ui);
  // A shortcut's or Steam's start: the game as "JOUER" starts it, and no
  // window; or the launcher, on the page that fixes what stood in the way.
  if (play && PlayWithoutWindow(ui, *play)) {
    // Steam follows the process it started, not the game: ending now would
    // show the game as closed at once. Waiting on the game's handle costs
    // nothing; the claim goes first so that the launcher opens meanwhile.
    ReleaseSingleInstance();
    FollowGame(ui, INFINITE);
    return 0;
  }

  HWND hwnd = OpenWindow(instance, ui);
  if (!hwnd) return 1;
  builder::Builder builder(ui.layout);
  ui.builder = &builder;
  MarkStartup("builder");
  ShowFirstFrame(ui, hwnd);
  WriteStartupTrace();
  RunFrameLoop(ui, hwnd);

  // The worker starts stopping while the rest shuts down; destroying the
  // Builder on return waits for it, then destroying ui waits for a disc check.
  if (builder.running) builder.cancel_requested = true;
  ShutDownWindow(instance, hwnd);
  return 0;
}
