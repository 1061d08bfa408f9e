// bare_window: the least a Dear ImGui Win32 + Direct3D 11 program does before
// its first frame is on screen, in the order of the library's own example:
// window, device, showing, context and backends, one frame. The reference of
// startup.sh, with the launcher's own device, swap chain and resizing
// (app/window.cpp), so that both pay for the same ones. It writes the
// launcher's start-up trace (KELB2_TEST_STARTUP_TRACE), its last mark when
// its first frame has been presented to the shown window.

#include <windows.h>
#include <d3d11.h>

#include "app/startup_trace.h"
#include "app/window.h"
#include "imgui.h"
#include "imgui_impl_dx11.h"
#include "imgui_impl_win32.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

namespace {

void DrawFrame() {
  ImGui_ImplDX11_NewFrame();
  ImGui_ImplWin32_NewFrame();
  ImGui::NewFrame();
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  ImGui::Begin("##bare", nullptr, ImGuiWindowFlags_NoDecoration);
  ImGui::TextUnformatted("Kelb 2 Vorovi");
  ImGui::End();
  ImGui::Render();
  constexpr float kClear[4] = {0.09f, 0.10f, 0.11f, 1.00f};
  g_context->OMSetRenderTargets(1, &g_render_target, nullptr);
  g_context->ClearRenderTargetView(g_render_target, kClear);
  ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
  g_swap_chain->Present(1, 0);
}

LRESULT WINAPI BareWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (ImGui_ImplWin32_WndProcHandler(hwnd, msg, wparam, lparam)) return 1;
  switch (msg) {
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) {
        g_resize_width = LOWORD(lparam);
        g_resize_height = HIWORD(lparam);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  MarkStartup("process");
  ImGui_ImplWin32_EnableDpiAwareness();
  const float scale = ImGui_ImplWin32_GetDpiScaleForMonitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
  const WNDCLASSEXW window_class = {sizeof(window_class), CS_CLASSDC, BareWndProc, 0, 0, instance, nullptr,
                                    LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr, L"Kelb2Bare", nullptr};
  RegisterClassExW(&window_class);
  HWND hwnd = CreateWindowExW(0, L"Kelb2Bare", L"Kelb 2 bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              static_cast<int>(880 * scale), static_cast<int>(680 * scale), nullptr, nullptr,
                              instance, nullptr);
  if (!hwnd) return 1;
  MarkStartup("window");
  if (FAILED(CreateDevice(hwnd))) return 1;
  CreateRenderTarget();
  MarkStartup("device");
  ShowWindow(hwnd, SW_SHOWDEFAULT);
  UpdateWindow(hwnd);
  MarkStartup("shown-empty");

  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui::GetStyle().ScaleAllSizes(scale);
  ImGui::GetStyle().FontScaleDpi = scale;
  ImGui_ImplWin32_Init(hwnd);
  ImGui_ImplDX11_Init(g_device, g_context);
  ImGui_ImplDX11_CreateDeviceObjects();
  MarkStartup("imgui-backend");

  bool first = true;
  for (;;) {
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (msg.message == WM_QUIT) quit = true;
    }
    if (quit) break;
    ResizeSwapChainIfPending();
    DrawFrame();
    if (first) {
      WaitForGpu();
      MarkStartup("first-frame");
      WriteStartupTrace();
      first = false;
    }
  }

  ImGui_ImplDX11_Shutdown();
  ImGui_ImplWin32_Shutdown();
  ImGui::DestroyContext();
  ReleaseDevice();
  DestroyWindow(hwnd);
  return 0;
}
