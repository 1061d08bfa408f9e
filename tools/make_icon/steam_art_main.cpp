// make_steam_art: writes the pictures of the launcher's Steam entry, one PNG
// each, into the current folder, for the resource script to take in.
//
//   make_steam_art FONT.ttf

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/make_icon/steam_art.h"

namespace {

template <typename T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// No chunk but the picture's own (no time, no text): the same input gives
// the same bytes.
bool SavePng(const make_icon::Picture& picture, const std::wstring& file) {
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  const UINT stride = 4 * static_cast<UINT>(picture.width);
  const bool ok =
      SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
      SUCCEEDED(frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height))) &&
      SUCCEEDED(frame->SetPixelFormat(&format)) && format == GUID_WICPixelFormat32bppBGRA &&
      SUCCEEDED(frame->WritePixels(static_cast<UINT>(picture.height), stride, static_cast<UINT>(picture.bgra.size()),
                                   const_cast<BYTE*>(picture.bgra.data()))) &&
      SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  Release(frame);
  Release(encoder);
  Release(stream);
  Release(factory);
  return ok;
}

std::wstring FileName(const wchar_t* resource) {
  std::wstring name = resource;
  for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
  return name + L".png";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_steam_art FONT.ttf\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int status = 0;
  for (const SteamArtwork& art : kSteamArtwork) {
    const make_icon::Picture picture = make_icon::DrawSteamArt(art, font);
    if (picture.bgra.empty() || !SavePng(picture, FileName(art.resource))) {
      std::fprintf(stderr, "make_steam_art: cannot draw or write %ls (font %s)\n", art.resource, argv[1]);
      status = 1;
    }
  }
  CoUninitialize();
  return status;
}
