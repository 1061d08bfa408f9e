// make_steam_art: writes the pictures of the launcher's Steam entry, one PNG
// each, into the current folder, for the resource script to take in.
//
//   make_steam_art FONT.ttf

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/make_icon/png_file.h"
#include "tools/make_icon/steam_art.h"

namespace {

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
    if (picture.bgra.empty() || !WritePng(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height), picture.bgra,
                                             FileName(art.resource))) {
      std::fprintf(stderr, "make_steam_art: cannot draw or write %ls (font %s)\n", art.resource, argv[1]);
      status = 1;
    }
  }
  CoUninitialize();
  return status;
}
