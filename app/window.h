#pragma once
// The main window's procedure and its Direct3D 11 device, swap chain and
// render target, shared by start-up, the frame loop and shut-down.

#include <windows.h>
#include <d3d11.h>

#include <string>

extern ID3D11Device* g_device;
extern ID3D11DeviceContext* g_context;
extern IDXGISwapChain* g_swap_chain;
extern ID3D11RenderTargetView* g_render_target;
// Client size asked for by the last WM_SIZE; 0 means no resize is pending.
extern UINT g_resize_width;
extern UINT g_resize_height;
// Scale of the monitor the window moved to; 0 means no change is pending.
extern float g_dpi_scale_pending;
// The user asked to close the window; the frame loop decides whether now.
extern bool g_close_requested;
// The last file dropped on the window, until the frame loop takes it.
extern std::wstring g_dropped_file;

LRESULT WINAPI WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Device, immediate context and swap chain of `hwnd` in one call: the hardware
// driver, and WARP only when the hardware one reports DXGI_ERROR_UNSUPPORTED.
HRESULT CreateDevice(HWND hwnd);

// Releases the render target, swap chain, context and device, those that exist.
void ReleaseDevice();

void CreateRenderTarget();
void ReleaseRenderTarget();

// Resizes the swap chain to the size the window procedure recorded, if any.
void ResizeSwapChainIfPending();
