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
// What a second start sends when it came to play ("--play"), and whether it
// has come, until the frame loop takes it.
extern UINT g_play_message;
extern bool g_play_requested;

LRESULT WINAPI WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Device, immediate context and swap chain of `hwnd` in one call: the hardware
// driver, and WARP only when the hardware one reports DXGI_ERROR_UNSUPPORTED.
HRESULT CreateDevice(HWND hwnd);

// Releases the render target, swap chain, context and device, those that exist.
void ReleaseDevice();

void CreateRenderTarget();
void ReleaseRenderTarget();

// Resizes the swap chain to the size the window procedure recorded, if it
// differs from the buffers' (showing the window reports the size it already
// has, and a resize waits for the GPU to go idle).
void ResizeSwapChainIfPending();

// Waits, a few seconds at most, until the GPU has carried out every command
// given so far, the last Present included.
void WaitForGpu();

// Windows' compositor keeps a frame presented while the window is hidden, so
// there the window is drawn, then shown. Wine loses such a frame, and a window
// it shows lets whatever lies beneath through until its first frame lands (a
// tenth of a second and more under Mesa's software renderer). There the
// window is shown transparent (layered at alpha 0: compositing desktops show
// nothing of it), drawn, then made opaque and an ordinary window again.
// `show`: how ShowWindow shows it (the start-up's default, or as it was).
void ShowTransparent(HWND hwnd, int show = SW_SHOWDEFAULT);
void MakeOpaque(HWND hwnd);
