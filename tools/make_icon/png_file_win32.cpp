#include "tools/make_icon/png_file.h"

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <initializer_list>

namespace {

void Release(std::initializer_list<IUnknown*> objects) {
  for (IUnknown* object : objects) {
    if (object) object->Release();
  }
}

}  // namespace

bool WritePng(unsigned width, unsigned height, const std::vector<std::uint8_t>& bgra,
              const std::filesystem::path& file) {
  if (bgra.empty() || bgra.size() != static_cast<std::size_t>(width) * height * 4) return false;
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  const bool ok =
      SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
      SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
      format == GUID_WICPixelFormat32bppBGRA &&
      SUCCEEDED(frame->WritePixels(height, 4 * width, static_cast<UINT>(bgra.size()), const_cast<BYTE*>(bgra.data()))) &&
      SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  Release({frame, encoder, stream, factory});
  return ok;
}
