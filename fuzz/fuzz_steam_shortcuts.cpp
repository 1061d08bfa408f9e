// Arbitrary bytes as Steam's shortcuts file. A file it takes comes out with
// the launcher's entry exactly once: putting it in again changes nothing, and
// the file grows by no more than that entry and an index; taking it out gives
// what taking it out of the original gives. A file it refuses always says why.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/steam_shortcuts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const SteamShortcut shortcut{"Kelb 2", "\"C:\\Jeux\\Kelb2Recomp.exe\"", "\"C:\\Jeux\\\"", "C:\\Jeux\\Kelb2Recomp.exe",
                               "--plein-ecran"};
  std::string message;
  const std::string result = WithSteamShortcut(file, shortcut, message);
  if (result.empty()) {
    if (message.empty()) __builtin_trap();
    return 0;
  }
  if (!message.empty()) __builtin_trap();

  // The entry itself is under 400 bytes; a new index has at most one digit
  // more than the largest key.
  if (result.size() > 2 * size + 512) __builtin_trap();
  std::string again_message;
  if (WithSteamShortcut(result, shortcut, again_message) != result || !again_message.empty()) __builtin_trap();
  std::string removed_message;
  const std::string removed = WithoutSteamShortcut(result, removed_message);
  if (removed.empty() || !removed_message.empty()) __builtin_trap();
  if (!file.empty() && WithoutSteamShortcut(file, removed_message) != removed) __builtin_trap();
  return 0;
}
