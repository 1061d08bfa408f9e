#include "config/game_config.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "config/same_file.h"
#include "config/toml_edit.h"
#include "config/file_write.h"

namespace fs = std::filesystem;

namespace {

bool IsNonEmptyFolder(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return false;
  fs::directory_iterator it(path, ec);
  return !ec && it != fs::directory_iterator();
}

// fs::copy cannot be used: on Windows it takes any two existing folders for
// the same one (it compares inode numbers, which are 0) and refuses.
void CopyTreeKeepingExisting(const fs::path& from, const fs::path& to, std::error_code& ec) {
  fs::recursive_directory_iterator it(from, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::path target = to / it->path().lexically_relative(from);
    if (it->is_directory(ec)) {
      fs::create_directories(target, ec);
    } else if (!ec && !fs::exists(target, ec) && !ec) {
      fs::copy_file(it->path(), target, ec);
    }
    if (ec) return;
  }
}

// Saves the game kept in its own folder move to the saves folder once: only
// while the saves folder is still empty, and the originals stay where they are.
bool CarryOverSaves(const Layout& layout, std::string& message) {
  const fs::path old_saves = layout.game / L"user";
  const fs::path& new_saves = layout.user;
  if (SameFile(old_saves, new_saves) || !IsNonEmptyFolder(old_saves) || IsNonEmptyFolder(new_saves)) {
    return true;
  }
  std::error_code ec;
  fs::create_directories(new_saves, ec);
  ec.clear();
  CopyTreeKeepingExisting(old_saves, new_saves, ec);
  if (ec) {
    message = "Impossible de recopier les sauvegardes de " + PathText(old_saves) + " vers " + PathText(new_saves) +
              " : " + ErrorText(ec);
    return false;
  }
  return true;
}

std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return SplitTomlLines(text.str());
}

}  // namespace

bool WriteGameConfig(const Layout& layout, const Settings& settings, std::string& message) {
  return WriteGameConfig(layout, settings, GameConfigFile(layout), message);
}

bool WriteGameConfig(const Layout& layout, const Settings& settings, const fs::path& file, std::string& message) {
  if (!CarryOverSaves(layout, message)) return false;

  std::error_code ec;
  fs::create_directories(layout.user, ec);

  std::vector<std::string> lines = ReadLines(GameConfigFile(layout));
  std::string reason;
  if (!SetTomlKey(lines, "title", "game_root", TomlQuote(WideToUtf8(settings.iso.native())), reason) ||
      !SetTomlKey(lines, "app", "cache_root", TomlQuote(WideToUtf8(layout.cache.native())), reason) ||
      !SetTomlKey(lines, "app", "user_root", TomlQuote(WideToUtf8(layout.user.native())), reason)) {
    // Better no change than a file the game can no longer read.
    message = "Le lanceur ne peut pas modifier " + PathText(GameConfigFile(layout)) + " sans risque (" + reason +
              "). Corrige ce fichier ou supprime-le, puis réessaie.";
    return false;
  }

  // Part of this file is the game's own: it is replaced whole or not at all.
  if (!WriteFileReplacing(file, JoinTomlLines(lines))) {
    message = "Impossible d'écrire " + PathText(file);
    return false;
  }
  return true;
}
