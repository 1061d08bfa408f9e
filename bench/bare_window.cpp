// bare_window: the least a Dear ImGui Win32 + Direct3D 11 program does before
// its first frame is on screen, in the order of the library's own example:
// window, device, showing, context and backends, one frame. The reference of
// startup.sh; it writes the launcher's start-up trace (KELB2_TEST_STARTUP_TRACE),
// its last mark when its first frame has been presented to the shown window.

#include <windows.h>
#include <d3d11.h>

#include "app/startup_trace.h"
#include "imgui.h"
#include "imgui_impl_dx11.h"
#include "imgui_impl_win32.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

namespace {

ID3D11Device* g_device = nullptr;
ID3D11DeviceContext* g_context = nullptr;
IDXGISwapChain* g_swap_chain = nullptr;
ID3D11RenderTargetView* g_render_target = nullptr;
UINT g_resize_width = 0;
UINT g_resize_height = 0;

// The launcher's swap chain, so that both pay for the same one.
bool CreateDevice(HWND hwnd) {
  DXGI_SWAP_CHAIN_DESC desc = {};
  desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.OutputWindow = hwnd;
  desc.Windowed = TRUE;
  desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0};
  D3D_FEATURE_LEVEL obtained;
  if (FAILED(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 2,
                                           D3D11_SDK_VERSION, &desc, &g_swap_chain, &g_device, &obtained,
                                           &g_context))) {
    return false;
  }
  ID3D11Texture2D* back_buffer = nullptr;
  if (FAILED(g_swap_chain->GetBuffer(0, IID_PPV_ARGS(&back_buffer)))) return false;
  g_device->CreateRenderTargetView(back_buffer, nullptr, &g_render_target);
  back_buffer->Release();
  return g_render_target != nullptr;
}

// A lower bound resizes only when the size changed: showing the window
// reports the size it already has.
void ResizeIfPending() {
  if (g_resize_width == 0 || g_resize_height == 0) return;
  DXGI_SWAP_CHAIN_DESC desc;
  g_swap_chain->GetDesc(&desc);
  if (desc.BufferDesc.Width != g_resize_width || desc.BufferDesc.Height != g_resize_height) {
    g_render_target->Release();
    g_swap_chain->ResizeBuffers(0, g_resize_width, g_resize_height, DXGI_FORMAT_UNKNOWN, 0);
    ID3D11Texture2D* back_buffer = nullptr;
    g_swap_chain->GetBuffer(0, IID_PPV_ARGS(&back_buffer));
    g_device->CreateRenderTargetView(back_buffer, nullptr, &g_render_target);
    back_buffer->Release();
  }
  g_resize_width = g_resize_height = 0;
}

void WaitForGpu() {
  const D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
  ID3D11Query* query = nullptr;
  if (FAILED(g_device->CreateQuery(&desc, &query))) return;
  g_context->End(query);
  BOOL done = FALSE;
  for (int i = 0; i < 3000 && g_context->GetData(query, &done, sizeof done, 0) == S_FALSE; ++i) Sleep(1);
  query->Release();
}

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

LRESULT WINAPI WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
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
  const WNDCLASSEXW window_class = {sizeof(window_class), CS_CLASSDC, WndProc, 0, 0, instance, nullptr,
                                    LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr, L"Kelb2Bare", nullptr};
  RegisterClassExW(&window_class);
  HWND hwnd = CreateWindowExW(0, L"Kelb2Bare", L"Kelb 2 bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              static_cast<int>(880 * scale), static_cast<int>(680 * scale), nullptr, nullptr,
                              instance, nullptr);
  if (!hwnd) return 1;
  MarkStartup("window");
  if (!CreateDevice(hwnd)) return 1;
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
    ResizeIfPending();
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
  g_render_target->Release();
  g_swap_chain->Release();
  g_context->Release();
  g_device->Release();
  DestroyWindow(hwnd);
  return 0;
}
