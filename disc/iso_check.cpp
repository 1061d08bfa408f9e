#include "disc/iso_check.h"

#include <cstdio>
#include <new>
#include <string>
#include <system_error>

#include "disc/disc_image.h"
#include "disc/sha1.h"

namespace disc {

namespace {

// Optional-header key of the execution record (media and title identifiers).
constexpr std::uint32_t kExecutionInfoKey = 0x00040006;
constexpr std::size_t kXexHeaderSize = 24;
// Real ones weigh tens of megabytes. Checked before anything is allocated: an
// image may claim up to 4 GiB for it, which would be read, hashed and built.
constexpr std::uint32_t kMaxXexSize = 256u << 20;

std::uint32_t Be32(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

void CheckImage(const std::filesystem::path& image, std::uint32_t title_id, IsoCheck& check) {
  DiscImage disc;
  if (!disc.Open(image, check.message)) {
    std::error_code ec;
    check.file_missing = !std::filesystem::exists(image, ec) && !ec;
    return;
  }

  const std::optional<DiscEntry> entry = disc.FindInRoot("default.xex", check.message);
  if (!entry) {
    if (check.message.empty()) check.message = "Ce disque ne contient pas de default.xex.";
    return;
  }
  if (entry->size > kMaxXexSize) {
    check.message = "Le default.xex de ce disque est trop grand (" + std::to_string(entry->size >> 20) +
                    " Mo) pour être celui de Kelb 2.";
    return;
  }
  if (!disc.ReadEntry(*entry, check.xex, check.message)) {
    const std::uint64_t end = disc.partition_offset + std::uint64_t{entry->sector} * kDiscSectorSize + entry->size;
    check.cut_short = disc.file_size >= 0 && end > static_cast<std::uint64_t>(disc.file_size);
    return;
  }

  XexInfo info = IdentifyXex(check.xex);
  check.is_xex = info.is_xex;
  check.title_id = info.title_id;
  check.media_id = info.media_id;
  check.sha1 = std::move(info.sha1);

  if (!check.is_xex) {
    check.message = "Le default.xex de ce disque est illisible.";
    return;
  }
  if (check.title_id == title_id) {
    check.ok = true;
    return;
  }
  char text[96];
  std::snprintf(text, sizeof text, "Ce disque n'est pas Kelb 2 (Title ID %08X).",
                static_cast<unsigned>(check.title_id));
  check.message = text;
}

}  // namespace

IsoCheck CheckIso(const std::filesystem::path& image, std::uint32_t title_id) {
  IsoCheck check;
  // The check runs as an asynchronous task: an exception would only resurface
  // from the future on the UI thread, so it becomes a refusal here.
  try {
    CheckImage(image, title_id, check);
  } catch (const std::bad_alloc&) {
    check = IsoCheck{};
    check.message = "Mémoire insuffisante pour lire le disque.";
  } catch (...) {
    check = IsoCheck{};
    check.message = "Lecture du disque impossible (fichier tronqué ?).";
  }
  return check;
}

XexInfo IdentifyXex(std::span<const std::uint8_t> xex) {
  XexInfo info;
  info.sha1 = Sha1Hex(xex);
  if (xex.size() < kXexHeaderSize || xex[0] != 'X' || xex[1] != 'E' || xex[2] != 'X' ||
      xex[3] != '2')
    return info;

  info.is_xex = true;
  const std::uint32_t count = Be32(xex, 20);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = kXexHeaderSize + 8 * i;
    if (at + 8 > xex.size()) break;  // a count larger than the file stops at its end
    if (Be32(xex, at) != kExecutionInfoKey) continue;
    const std::uint64_t record = Be32(xex, at + 4);
    if (record + 16 > xex.size()) continue;
    info.media_id = Be32(xex, record);
    info.title_id = Be32(xex, record + 12);
  }
  return info;
}

}  // namespace disc
