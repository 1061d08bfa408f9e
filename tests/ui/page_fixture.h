#pragma once
// A launcher in a temporary folder for the page tests: the minimal kit, the
// known folders redirected inside it, a real Builder, the shell stand-ins,
// disc images written on demand, and a disc check the test can hold back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "builder/builder.h"
#include "config/layout.h"
#include "config/settings.h"
#include "disc/iso_check.h"
#include "fakes/minimal_kit.h"
#include "fakes/shell_fake.h"
#include "support/known_folders.h"
#include "support/installed_game.h"
#include "support/temp_dir.h"
#include "tests/ui/harness.h"
#include "tools/make_disc/make_disc.h"
#include "ui/ui.h"

namespace page_fixture {

// Where the test's known folders live.
inline std::filesystem::path g_known_folders;

// Never a real window: the stand-in dialogs only record it.
inline const HWND kOwner = reinterpret_cast<HWND>(std::uintptr_t{0x4b32});

inline std::string Utf8(const std::filesystem::path& path) { return WideToUtf8(path.wstring()); }

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_fake::Reset();
    g_known_folders = dir_.path() / L"Dossiers";
    UseTestKnownFolders(g_known_folders);
    WriteMinimalKit(root_);
    ui_.hwnd = kOwner;
    ui_.root = root_;
    ui_.settings.game_dir = dir_.path() / L"Jeux" / L"Kelb2PC";
    ui_.settings.cache_dir = dir_.path() / L"Cache";
    ui_.layout = MakeLayout(root_, ui_.settings);
    ui_.bold_font = harness_.bold_font();
    builder_ = std::make_unique<builder::Builder>(ui_.layout);
    ui_.builder = builder_.get();
  }
  void TearDown() override {
    ReleaseCheck();  // a check still held would block the end of the test
    UseRealKnownFolders();
  }

  // A disc image holding `root`, in the test's folder.
  std::filesystem::path WriteDisc(const std::wstring& name, const std::vector<make_disc::DiscNode>& root) {
    const std::filesystem::path path = dir_.path() / L"Disques" / name;
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(make_disc::WriteImage(path, 0, make_disc::LayoutDisc(root).bytes));
    return path;
  }
  std::filesystem::path ReferenceDisc() { return WriteDisc(L"Kelb 2 — référence.iso", make_disc::ReferenceDiscTree()); }
  // The game's executable from a disc version the project has not tested.
  static std::vector<std::uint8_t> UntestedXex(std::size_t size = 4096) {
    return make_disc::MakeXex(make_disc::kReferenceTitleId, 0x11223344, size, 5);
  }
  std::filesystem::path UntestedDisc(const std::wstring& name = L"Kelb 2 — autre version.iso",
                                     std::size_t xex_size = 4096) {
    return WriteDisc(name, {make_disc::File("default.xex", UntestedXex(xex_size))});
  }
  std::filesystem::path OtherGameDisc() {
    return WriteDisc(L"Autre jeu.iso", {make_disc::File("default.xex", make_disc::MakeXex(0x0ABCDEF1, 1, 4096, 6))});
  }

  void RecordInstalledGame(const std::filesystem::path& iso) {
    ui_.settings.iso = iso;
    WriteInstalledGame(ui_.layout.game);
  }

  void Frame() { harness_.Frame(ui_); }
  bool Click(const char* label) { return harness_.Click(label, ui_); }
  // Reaches the widget with Tab and presses Return on it, as one does
  // without a mouse; true when the press activated it.
  bool PressOn(const char* label) {
    return harness_.MoveFocusTo(label, ImGuiKey_Tab, ui_, 30) && harness_.Press(ImGuiKey_Enter, ui_) == label;
  }

  // Draws until the disc page has collected the check; false after 30 s.
  bool FramesUntilCollected() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      Frame();
      if (!ui_.iso.checking.valid()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Puts in Ui::iso.checking a check of `image` that starts reading only once
  // ReleaseCheck is called, like one on a slow drive.
  void HoldCheckOf(const std::filesystem::path& image) {
    ui_.iso.checking = std::async(std::launch::async, [gate = gate_.get_future(), image, this]() {
      gate.wait();
      disc::IsoCheck check = disc::CheckIso(image, kKelb2.title_id);
      held_check_finished_ = true;
      return check;
    });
  }
  void ReleaseCheck() {
    if (!released_.exchange(true)) gate_.set_value();
  }

  TempDir dir_;
  std::filesystem::path root_ = dir_.path() / L"Lanceur";
  std::unique_ptr<builder::Builder> builder_;
  std::promise<void> gate_;
  std::atomic<bool> released_{false};
  std::atomic<bool> held_check_finished_{false};
  UiHarness harness_;
  Ui ui_;  // last: its end waits for a check still running
};

}  // namespace page_fixture
