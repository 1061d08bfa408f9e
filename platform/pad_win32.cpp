#include "platform/pad.h"

#include <windows.h>
#include <xinput.h>

namespace {

using GetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

// Loaded once, as the interface library's backend does: older systems have
// only some of the XInput versions.
GetStateFn GetState() {
  static const GetStateFn get_state = [] {
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
      if (HMODULE dll = LoadLibraryW(name)) {
        return reinterpret_cast<GetStateFn>(reinterpret_cast<void*>(GetProcAddress(dll, "XInputGetState")));
      }
    }
    return static_cast<GetStateFn>(nullptr);
  }();
  return get_state;
}

}  // namespace

std::optional<std::uint32_t> PadPacket() {
  const GetStateFn get_state = GetState();
  XINPUT_STATE state{};
  if (!get_state || get_state(0, &state) != ERROR_SUCCESS) return std::nullopt;
  return state.dwPacketNumber;
}
