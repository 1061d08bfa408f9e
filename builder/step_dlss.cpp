// Step Dlss: NVIDIA DLSS fetched with the curl.exe Windows provides into
// construction/dlss, each file accepted only when it is NVIDIA's own at the
// pinned commit.

#include <system_error>

#include "builder/builder.h"
#include "platform/file_tree.h"
#include "builder/dlss_files.h"
#include "builder/file_copy.h"
#include "builder/tool_env.h"
#include "config/kit.h"

namespace fs = std::filesystem;

namespace builder {

StepOutcome Builder::DlssForBuild(RunInput& input) {
  if (input.settings.dlss != DlssChoice::Yes || !KitHasDlss(layout)) return StepOutcome::Skipped;
  if (DownloadDlss()) return StepOutcome::Done;
  if (!cancel_requested) Log("NVIDIA DLSS ne sera pas installé ; le jeu fonctionne sans.");
  return StepOutcome::Failed;
}

StepOutcome Builder::DlssAlone(RunInput& input) {
  if (input.settings.dlss != DlssChoice::Yes) return StepOutcome::Skipped;
  if (DownloadDlss()) return StepOutcome::Done;
  if (!cancel_requested) {
    RecordDlssInstalled(input.settings);
    Fail("Le téléchargement de NVIDIA DLSS a échoué. Le journal complet est dans " + PathText(layout.builder_log) +
         ".");
  }
  return StepOutcome::Failed;
}

bool Builder::DownloadDlss() {
  // Without the pins nothing downloaded could ever be accepted: fetching
  // the files would only waste the user's bandwidth.
  if (!DlssFilesPinned()) {
    Log("ERREUR : ce lanceur a été construit sans les empreintes des fichiers NVIDIA DLSS ; "
        "ils ne peuvent pas être vérifiés, donc ils ne sont pas téléchargés.");
    return false;
  }

  const fs::path curl = CurlProgram();
  std::error_code ec;
  fs::create_directories(layout.dlss_dir, ec);
  for (const PinnedFile& file : DlssFiles()) {
    const fs::path destination = layout.dlss_dir / Utf8ToWide(file.local_name);
    std::string message;
    if (VerifyPinnedFile(destination, file, message)) {
      Log(file.local_name + " déjà téléchargé et vérifié.");
      continue;
    }

    if (!fs::is_regular_file(curl, ec)) {
      Log("ERREUR : " + PathText(curl) + " est introuvable. Windows le fournit depuis Windows 10 version 1803 ; "
          "sans lui, NVIDIA DLSS ne peut pas être téléchargé.");
      return false;
    }
    SetDetail("Téléchargement de " + file.local_name + " depuis le dépôt de NVIDIA…", -1.0f);
    // Downloaded beside the destination, which only a verified file replaces.
    const fs::path part = layout.dlss_dir / Utf8ToWide(file.local_name + ".part");
    // curl writes through whatever holds the name: only a name that is gone
    // is downloaded into.
    if (!RemoveName(part, ec)) {
      Log("ERREUR : impossible de retirer " + PathText(part) + " : " + ErrorText(ec));
      return false;
    }
    const std::vector<std::wstring> args = {
        curl.wstring(), L"-L",        L"--fail", L"--retry",       L"3",
        L"--silent", L"--show-error", L"-o",     part.wstring(), Utf8ToWide(DlssFileUrl(file)),
    };
    if (!RunTool(args, layout.construction, ToolProgress::None)) return false;

    if (!VerifyPinnedFile(part, file, message)) {
      Log("ERREUR : " + message);
      RemoveName(part, ec);
      return false;
    }
    if (!MoveFileReplacing(part, destination, ec)) {
      Log("ERREUR : impossible de renommer " + PathText(part) + " : " + ErrorText(ec));
      return false;
    }
    Log(file.local_name + " téléchargé et vérifié (fichier officiel de NVIDIA).");
  }
  return true;
}

}  // namespace builder
