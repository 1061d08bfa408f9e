// Arbitrary bytes as the settings file: read, written back, read again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "config/text.h"

namespace {

constexpr std::string_view kKeys[] = {"iso=", "game_dir=", "cache_dir=", "clean_after=", "sha1=", "kit_built=",
                                      "dlss="};

// Exactly the seven keys, in order, one per line.
void CheckSevenLines(std::string_view text) {
  for (std::string_view key : kKeys) {
    if (text.substr(0, key.size()) != key) __builtin_trap();
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) __builtin_trap();
    text.remove_prefix(end + 1);
  }
  if (!text.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string text = SettingsText(ParseSettings(input));
  CheckSevenLines(text);

  // Malformed UTF-8 is replaced once; what comes out converts back unchanged.
  const std::wstring wide = Utf8ToWide(input);
  if (Utf8ToWide(WideToUtf8(wide)) != wide) __builtin_trap();
  return 0;
}
