/*
 * Keeps the build's steps in one constant table and hands out views of it. Steps() holds the table
 * as a static, so the span, and the references and names taken from it, stay valid after the call.
 * StepOf and StepName both go through Steps() and use a step's number as its row index, which is
 * right only while the rows follow the enum.
 */
#include "builder/steps.h"

#include "builder/builder.h"

namespace builder {

namespace {

// BuildStep values index the table.
constexpr bool InTableOrder(const std::array<Step, kStepCount>& steps) {
  for (int i = 0; i < kStepCount; ++i) {
    if (static_cast<int>(steps[i].id) != i) return false;
  }
  return true;
}

}  // namespace

std::span<const Step, kStepCount> Steps() {
  // The weights add up to 100 (2 + 15 + 2 + 3 + 75 + 3).
  static constexpr std::array<Step, kStepCount> kSteps = {{
      {BuildStep::ReadGame, "Lecture du jeu dans ton ISO", "Lecture du jeu dans ton ISO", " (sans objet)", "", 2.0,
       0.0, StepKind::Local, false, &Builder::ReadGame, nullptr},
      {BuildStep::MsLibraries, "Bibliothèques Microsoft (téléchargement)",
       "Téléchargement des bibliothèques Microsoft (environ 1,5 Go)", " (déjà présentes)", "", 15.0, 0.0,
       StepKind::Download, false, &Builder::DownloadMsLibraries, nullptr},
      {BuildStep::Dlss, "NVIDIA DLSS (téléchargement)", "Téléchargement de NVIDIA DLSS", " (sans objet)",
       " (échec : le jeu sera construit sans DLSS)", 2.0, 0.0, StepKind::Download, true, &Builder::DlssForBuild,
       &Builder::DlssAlone},
      {BuildStep::Configure, "Préparation de la compilation", "Préparation de la compilation", " (sans objet)", "",
       3.0, 0.0, StepKind::Local, false, &Builder::ConfigureProject, nullptr},
      {BuildStep::Compile, "Recompilation et compilation du jeu",
       "Recompilation du code du jeu — l'étape la plus longue", " (sans objet)", "", 75.0, 0.0, StepKind::Compile,
       false, &Builder::CompileProject, nullptr},
      // The installation copies a few files; the clean-up after it is quick.
      {BuildStep::Install, "Installation", "Installation du jeu dans son dossier", " (sans objet)", "", 3.0, 20.0,
       StepKind::Local, false, &Builder::InstallGame, &Builder::InstallDlssAlone},
  }};
  // Swapping two rows stops the compilation here, and so does raising kStepCount to 7 without a
  // new row: the missing row would be zero-filled, with id 0 where 6 is expected.
  static_assert(InTableOrder(kSteps));
  return kSteps;
}

// No range check: id must be one of the enum's values.
const Step& StepOf(BuildStep id) { return Steps()[static_cast<size_t>(id)]; }

const char* StepName(int index) { return index >= 0 && index < kStepCount ? Steps()[index].name : ""; }

}  // namespace builder
