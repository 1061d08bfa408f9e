// make_icon: writes the launcher's icon, every size in one .ico file, for the
// resource script to take in.
//
//   make_icon OUT.ico

#include <cstdio>
#include <fstream>

#include "tools/make_icon/make_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUT.ico\n");
    return 2;
  }
  std::vector<make_icon::Image> images;
  for (int size : make_icon::kIconSizes) images.push_back(make_icon::DrawIcon(size));
  const std::vector<std::uint8_t> ico = make_icon::EncodeIco(images);

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  out.close();
  if (ico.empty() || out.fail()) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
