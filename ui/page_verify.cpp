// "Vérifier l'installation": every file the install put in the game folder
// read again and compared with the marker, then what can be done about the
// bad ones: put back from the build folder, or a rebuild.

#include <chrono>
#include <cstdio>
#include <string>

#include "builder/failure_advice.h"
#include "builder/verify_install.h"
#include "ui/actions.h"
#include "ui/pages.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

using builder::FileVerdict;

void StartVerify(Ui& ui) {
  VerifyJob job;
  job.progress = std::make_shared<builder::VerifyProgress>();
  job.cancel = std::make_shared<std::atomic<bool>>(false);
  job.started_at = ImGui::GetTime();
  // The thread gets its own copies: the page may be left while it reads.
  job.result = std::async(std::launch::async, [layout = ui.layout, progress = job.progress, cancel = job.cancel] {
    try {
      return builder::VerifyInstall(layout, *progress, *cancel);
    } catch (...) {
      builder::VerifyReport report;
      report.cancelled = true;  // nothing sound to say about the files
      return report;
    }
  });
  ui.verify.job = std::move(job);
}

void StopVerify(Ui& ui) {
  if (ui.verify.job) *ui.verify.job->cancel = true;
  ui.verify.job.reset();
}

// "2 / 12 fichiers — 85 Mo/s", said again every frame the loop draws.
std::string ProgressLine(const VerifyJob& job) {
  const double seconds = std::max(0.001, ImGui::GetTime() - job.started_at);
  char text[96];
  std::snprintf(text, sizeof text, "%d / %d fichiers — %.0f Mo/s", job.progress->files_done.load(),
                job.progress->files_total.load(), static_cast<double>(job.progress->bytes_done.load()) / seconds / 1048576.0);
  return text;
}

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count > 1 ? many : one);
}

std::string Summary(const builder::VerifyReport& report) {
  std::string text = Counted(CountVerdict(report, FileVerdict::Intact), "fichier intact", "fichiers intacts") + ", " +
                     Counted(CountVerdict(report, FileVerdict::Modified), "modifié", "modifiés") + ", " +
                     Counted(CountVerdict(report, FileVerdict::Missing), "manquant", "manquants");
  const int linked = CountVerdict(report, FileVerdict::Linked);
  if (linked > 0) text += ", " + Counted(linked, "remplacé par un lien", "remplacés par un lien");
  const int unreadable = CountVerdict(report, FileVerdict::Unreadable);
  if (unreadable > 0) text += ", " + Counted(unreadable, "illisible", "illisibles") + " (ouvert par un autre programme ?)";
  return text + ".";
}

const char* VerdictWord(FileVerdict verdict) {
  switch (verdict) {
    case FileVerdict::Modified: return "modifié";
    case FileVerdict::Missing: return "manquant";
    case FileVerdict::Unreadable: return "illisible";
    case FileVerdict::Linked: return "remplacé par un lien";
    case FileVerdict::Intact: break;
  }
  return "intact";
}

void Repair(Ui& ui) {
  std::string message;
  if (builder::RepairFromBuildOutput(ui.layout, *ui.verify.report, message)) {
    Say(ui, message);
    ui.verify.report.reset();  // checked again at once
    return;
  }
  Say(ui, message, Tone::Warning);
}

void Report(Ui& ui) {
  const builder::VerifyReport& report = *ui.verify.report;
  if (!report.marker_read) {
    ColoredParagraph(kWarning, "Aucune installation du jeu n'a été trouvée : il n'y a rien à vérifier.");
    return;
  }
  if (report.cancelled) {
    Paragraph("Vérification arrêtée : " + Counted(static_cast<int>(report.files.size()), "fichier vérifié",
                                                  "fichiers vérifiés") + ".");
  }
  const int bad = static_cast<int>(report.files.size()) - CountVerdict(report, FileVerdict::Intact);
  ColoredParagraph(bad == 0 && !report.cancelled ? kSuccess : bad == 0 ? kSecondaryText : kWarning, Summary(report));
  for (const builder::VerifiedFile& file : report.files) {
    if (file.verdict != FileVerdict::Intact) ColoredText(kSecondaryText, "• " + file.name + " : " + VerdictWord(file.verdict));
  }
  ImGui::Spacing();
  if (bad > 0) {
    if (PrimaryButton(ui, "Réparer")) Repair(ui);
    SameLineIfFits("Reconstruire le jeu");
    if (SecondaryButton("Reconstruire le jeu")) RebuildGame(ui);
    SameLineIfFits("Retour");
  } else if (report.cancelled) {
    if (PrimaryButton(ui, "Reprendre la vérification")) ui.verify.report.reset();
    SameLineIfFits("Retour");
  }
}

}  // namespace

void PageVerify(Ui& ui) {
  if (!ui.verify.job && !ui.verify.report) StartVerify(ui);
  if (ui.verify.job && ui.verify.job->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    ui.verify.report = ui.verify.job->result.get();
    ui.verify.job.reset();
    ui.focus_pending = true;  // to what can be done about the result
    ui.focus_target = 0;
  }

  PageTitle(ui, "Vérification de l'installation");
  Paragraph("Chaque fichier installé par le lanceur est relu et comparé à ce qu'il était à l'installation. "
            "Ta configuration et tes sauvegardes ne sont pas concernées.");
  ImGui::Spacing();
  bool stop = false;
  if (ui.verify.job) {
    const VerifyJob& job = *ui.verify.job;
    const int total = job.progress->files_total.load();
    ColoredText(kStepRunning, "Vérification : " + ProgressLine(job));
    ImGui::ProgressBar(total > 0 ? static_cast<float>(job.progress->files_done.load()) / static_cast<float>(total) : 0.0f,
                       ImVec2(-1.0f, 0.0f), "");
    ImGui::Spacing();
    stop = SecondaryButton("Arrêter");
    SameLineIfFits("Retour");
  } else if (ui.verify.report) {
    Report(ui);
  }
  const bool back = SecondaryButton("Retour") || BackKeyPressed();
  StatusParagraph(ui);
  if (stop) {
    *ui.verify.job->cancel = true;
  } else if (back) {
    StopVerify(ui);
    ui.page = Page::Home;
  }
}
