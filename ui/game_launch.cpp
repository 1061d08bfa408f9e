#include "ui/game_launch.h"

#include <system_error>

#include "builder/tool_output.h"
#include "config/game_config.h"
#include "config/text.h"
#include "platform/process.h"
#include "ui/actions.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

bool LaunchGame(Ui& ui) {
  // Any failure to examine the image (a vanished drive, a folder we may no
  // longer read) sends the user to choose it again rather than starting a
  // game that cannot read its disc.
  std::error_code ec;
  if (!fs::exists(ui.settings.iso, ec)) {
    ui.page = Page::Iso;
    Say(ui, "L'ISO enregistré est introuvable : choisis-le à nouveau.", Tone::Warning);
    // Which file it was, where a drive letter or a name can be put right;
    // nothing chosen before stays behind "Continuer".
    ui.iso.image.clear();
    ui.iso.check.reset();
    ShowPathInField(ui, ui.settings.iso);
    return false;
  }

  // One game at a time, whoever started the first one.
  if (FollowGame(ui, 0) || ProgramRunning(GameExecutable(ui.layout))) {
    Say(ui, "Le jeu est déjà lancé : un seul à la fois.", Tone::Warning);
    return false;
  }

  std::string message;
  if (!WriteGameConfig(ui.layout, ui.settings, message)) {
    Say(ui, message, Tone::Error);
    return false;
  }

  std::vector<std::wstring> args;
  args.push_back(GameExecutable(ui.layout).wstring());
  args.push_back(L"--title.game_root=" + ui.settings.iso.wstring());
  // The game is handed its cache folder, not asked to make it; a folder we
  // cannot create shows up as the game's own problem, not the launcher's.
  fs::create_directories(ui.layout.cache, ec);
  args.push_back(L"--app.cache_root=" + ui.layout.cache.wstring());
  args.push_back(L"--app.user_root=" + ui.layout.user.wstring());

  if (!StartFollowedProcess(args, ui.layout.game, ui.game)) {
    Say(ui, "Impossible de lancer le jeu.", Tone::Error);
    return false;
  }
  Say(ui, "Bonne course !");
  return true;
}

void PlayFromAnotherStart(Ui& ui, bool busy) {
  if (FollowGame(ui, 0)) return;  // the game runs already, in front of the launcher
  // The ready page and nothing under way: the checks of a start with "--play".
  if (ui.page == Page::Home && !busy) {
    PlayWithoutWindow(ui, {});
    return;
  }
  Say(ui, "Un raccourci a demandé de lancer le jeu : le lanceur était ouvert. Termine ici ce qui est en cours, puis "
          "clique sur « JOUER ».");
}

bool FollowGame(Ui& ui, unsigned milliseconds) {
  if (!ui.game.handle) return false;
  std::uint32_t exit_code = 0;
  if (!ProcessEnded(ui.game, milliseconds, exit_code)) return true;
  ReleaseProcess(ui.game);
  const std::string explanation = builder::ExitCodeExplanation(exit_code);
  if (!explanation.empty()) Say(ui, "Le jeu s'est arrêté anormalement. " + explanation, Tone::Error);
  return false;
}

bool PlayWithoutWindow(Ui& ui, const std::vector<std::wstring>& extra) {
  // A shortcut edited to pass more would have the launcher carry it to the
  // game unread.
  if (!extra.empty()) {
    std::string words;
    for (const std::wstring& word : extra) words += (words.empty() ? "« " : " « ") + WideToUtf8(word) + " »";
    Say(ui, "Le jeu n'a pas été lancé : --play n'accepte rien après lui, et le raccourci ajoute " + words +
                ". Recrée le raccourci, ou lance le jeu avec « JOUER ».",
        Tone::Warning);
    return false;
  }
  if (!ui.kit_missing.empty()) return false;  // the kit's own screen says what is missing
  // FirstPage chose the ready page only for an installed game with its image.
  if (ui.page != Page::Home) {
    Say(ui, "Le jeu n'est pas encore installé : construis-le ici, puis le raccourci le lancera.", Tone::Warning);
    return false;
  }
  // A game built by another kit may not run with what the kit now holds.
  if (!ui.settings.kit_built.empty() && ui.settings.kit_built != ui.kit_version) {
    Say(ui, "Le kit a changé depuis la construction du jeu : reconstruis-le avec « Reconstruire le jeu ».",
        Tone::Warning);
    return false;
  }
  return LaunchGame(ui);
}
