#pragma once
// The first game pad, as the interface's pad navigation reads it (XInput
// slot 0). A pad sends no window messages; the frame loop polls this instead.

#include <cstdint>
#include <optional>

// The pad's packet number, which changes whenever a button, trigger or stick
// moves; none when no pad is connected or XInput is missing.
std::optional<std::uint32_t> PadPacket();
