#include "app/window.h"

#include <shellapi.h>

#include <vector>

#include "imgui.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

ID3D11Device* g_device = nullptr;
ID3D11DeviceContext* g_context = nullptr;
IDXGISwapChain* g_swap_chain = nullptr;
ID3D11RenderTargetView* g_render_target = nullptr;
UINT g_resize_width = 0;
UINT g_resize_height = 0;
float g_dpi_scale_pending = 0.0f;
bool g_close_requested = false;
std::wstring g_dropped_file;
UINT g_play_message = 0;
bool g_play_requested = false;

namespace {

template <typename T>
void Release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

HRESULT CreateDeviceWith(HWND hwnd, D3D_DRIVER_TYPE driver) {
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
  return D3D11CreateDeviceAndSwapChain(nullptr, driver, nullptr, 0, levels, 2, D3D11_SDK_VERSION, &desc,
                                       &g_swap_chain, &g_device, &obtained, &g_context);
}

}  // namespace

HRESULT CreateDevice(HWND hwnd) {
  HRESULT hr = CreateDeviceWith(hwnd, D3D_DRIVER_TYPE_HARDWARE);
  if (hr == DXGI_ERROR_UNSUPPORTED) hr = CreateDeviceWith(hwnd, D3D_DRIVER_TYPE_WARP);
  return hr;
}

void CreateRenderTarget() {
  ID3D11Texture2D* back_buffer = nullptr;
  if (FAILED(g_swap_chain->GetBuffer(0, IID_PPV_ARGS(&back_buffer)))) return;
  g_device->CreateRenderTargetView(back_buffer, nullptr, &g_render_target);
  back_buffer->Release();
}

void ReleaseRenderTarget() { Release(g_render_target); }

void ReleaseDevice() {
  Release(g_render_target);
  Release(g_swap_chain);
  Release(g_context);
  Release(g_device);
}

void ResizeSwapChainIfPending() {
  if (g_resize_width == 0 || g_resize_height == 0) return;
  DXGI_SWAP_CHAIN_DESC desc;
  if (SUCCEEDED(g_swap_chain->GetDesc(&desc)) && desc.BufferDesc.Width == g_resize_width &&
      desc.BufferDesc.Height == g_resize_height) {
    g_resize_width = g_resize_height = 0;
    return;
  }
  ReleaseRenderTarget();
  g_swap_chain->ResizeBuffers(0, g_resize_width, g_resize_height, DXGI_FORMAT_UNKNOWN, 0);
  g_resize_width = g_resize_height = 0;
  CreateRenderTarget();
}

void WaitForGpu() {
  const D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
  ID3D11Query* query = nullptr;
  if (FAILED(g_device->CreateQuery(&desc, &query))) return;
  g_context->End(query);
  BOOL done = FALSE;
  // Bounded: a hung GPU must not keep the window from showing. A removed
  // device ends the wait with an error.
  for (int i = 0; i < 3000 && g_context->GetData(query, &done, sizeof done, 0) == S_FALSE; ++i) Sleep(1);
  query->Release();
}

void ShowTransparent(HWND hwnd, int show) {
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(hwnd, 0, 0, LWA_ALPHA);
  ShowWindow(hwnd, show);
}

void MakeOpaque(HWND hwnd) {
  SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
}

// Records only: the frame loop acts on what is recorded here.
LRESULT WINAPI WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (ImGui_ImplWin32_WndProcHandler(hwnd, msg, wparam, lparam)) return 1;
  if (g_play_message != 0 && msg == g_play_message) {
    g_play_requested = true;
    return 0;
  }

  switch (msg) {
    case WM_SIZE:
      // Minimising reports a zero size; the swap chain keeps its buffers.
      if (wparam != SIZE_MINIMIZED) {
        g_resize_width = LOWORD(lparam);
        g_resize_height = HIWORD(lparam);
      }
      return 0;
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = POINT{640, 480};
      return 0;
    case WM_DPICHANGED: {
      // The system's suggested rectangle keeps the window where the user
      // dragged it, at the size the new scale needs.
      g_dpi_scale_pending = static_cast<float>(HIWORD(wparam)) / 96.0f;
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      g_close_requested = true;
      return 0;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wparam);
      const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
      if (length > 0) {
        std::vector<wchar_t> name(length + 1);
        DragQueryFileW(drop, 0, name.data(), length + 1);
        g_dropped_file.assign(name.data(), length);
      }
      DragFinish(drop);
      return 0;
    }
    case WM_SYSCOMMAND:
      // Alt alone would open the window menu and freeze the frame loop.
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}
