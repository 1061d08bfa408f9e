// Arbitrary bytes as a user and a text: the first line is a name, the second
// a home folder, the rest the text. What redaction gives names the user
// nowhere, redacting it again changes nothing, and it grows by no more than a
// stand-in for each unit it replaces.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/redact.h"
#include "config/text.h"

namespace {

std::string_view NextLine(std::string_view& input) {
  const size_t end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  UserTraces who;
  who.names.emplace_back(NextLine(input));
  who.folders.push_back(PathFromUtf8(NextLine(input)));

  const std::string redacted = RedactUser(input, who);
  if (HoldsUserTrace(redacted, who)) __builtin_trap();
  // A one-letter name in every unit is the most a text can grow: each unit
  // becomes a stand-in ("%USERNAME%") or a replacement character.
  if (redacted.size() > 16 * input.size() + 64) __builtin_trap();
  if (RedactUser(redacted, who) != redacted) __builtin_trap();
  return 0;
}
