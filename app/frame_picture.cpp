#include "app/frame_picture.h"

#include <cstring>

#include "imgui.h"

namespace {

// FNV-1a over 64-bit words: a frame's vertices are a few hundred kilobytes,
// hashed in well under the time one frame takes to render.
struct Fingerprint {
  std::uint64_t value = 14695981039346656037ull;

  void Add(std::uint64_t word) {
    value ^= word;
    value *= 1099511628211ull;
  }
  void AddBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, 8);
      Add(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes + at, size - at);
    Add(tail ^ (static_cast<std::uint64_t>(size) << 56));
  }
  template <typename T>
  void AddValue(const T& value_of) {
    AddBytes(&value_of, sizeof value_of);
  }
};

}  // namespace

std::uint64_t PictureFingerprint(const ImDrawData& data) {
  Fingerprint fingerprint;
  fingerprint.AddValue(data.DisplayPos);
  fingerprint.AddValue(data.DisplaySize);
  fingerprint.AddValue(data.FramebufferScale);
  fingerprint.Add(static_cast<std::uint64_t>(data.CmdListsCount));
  for (const ImDrawList* list : data.CmdLists) {
    fingerprint.AddBytes(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    fingerprint.AddBytes(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& command : list->CmdBuffer) {
      fingerprint.AddValue(command.ClipRect);
      fingerprint.Add(reinterpret_cast<std::uintptr_t>(command.TexRef._TexData));
      fingerprint.Add(static_cast<std::uint64_t>(command.TexRef._TexID));
      fingerprint.Add(command.VtxOffset);
      fingerprint.Add(command.IdxOffset);
      fingerprint.Add(command.ElemCount);
      fingerprint.Add(reinterpret_cast<std::uintptr_t>(command.UserCallback));
    }
  }
  return fingerprint.value;
}

bool HasTextureWork(const ImDrawData& data) {
  if (!data.Textures) return false;
  for (const ImTextureData* texture : *data.Textures) {
    if (texture->Status != ImTextureStatus_OK) return true;
  }
  return false;
}
