#include "screen_capture.h"

#include <wincodec.h>

#include <algorithm>
#include <initializer_list>

#include "tools/make_icon/png_file.h"

Image CaptureClientArea(HWND hwnd) {
  Image image;
  RECT client;
  if (!GetClientRect(hwnd, &client) || client.right <= 0 || client.bottom <= 0) return image;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  image.width = static_cast<UINT>(client.right);
  image.height = static_cast<UINT>(client.bottom);

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY);
  GdiFlush();
  image.bgra.assign(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + 4 * image.width * image.height);
  for (size_t i = 3; i < image.bgra.size(); i += 4) image.bgra[i] = 0xFF;
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return image;
}

bool OneColour(const Image& image) {
  const auto& pixels = image.bgra;
  for (size_t i = 4; i + 4 <= pixels.size(); i += 4) {
    if (!std::equal(pixels.begin(), pixels.begin() + 4, pixels.begin() + static_cast<std::ptrdiff_t>(i))) return false;
  }
  return true;
}

bool ShowsOnScreen(HWND hwnd) {
  if (!IsWindowVisible(hwnd)) return false;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  const bool empty_region = GetWindowRgn(hwnd, region) == NULLREGION;
  DeleteObject(region);
  if (empty_region) return false;
  if ((GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) == 0) return true;
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  return GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags) && ((flags & LWA_ALPHA) == 0 || alpha > 0);
}

static void Release(std::initializer_list<IUnknown*> objects) {
  for (IUnknown* object : objects) {
    if (object) object->Release();
  }
}

bool SavePng(const Image& image, const std::filesystem::path& file) {
  return WritePng(image.width, image.height, image.bgra, file);
}

Image LoadPng(const std::filesystem::path& file) {
  Image image;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  bool ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_PPV_ARGS(&factory))) &&
            SUCCEEDED(factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ,
                                                         WICDecodeMetadataCacheOnDemand, &decoder)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
            SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                            0.0, WICBitmapPaletteTypeCustom)) &&
            SUCCEEDED(converter->GetSize(&image.width, &image.height));
  if (ok) {
    image.bgra.resize(4 * static_cast<size_t>(image.width) * image.height);
    ok = SUCCEEDED(converter->CopyPixels(nullptr, 4 * image.width, static_cast<UINT>(image.bgra.size()),
                                         image.bgra.data()));
  }
  Release({converter, frame, decoder, factory});
  return ok ? image : Image{};
}
