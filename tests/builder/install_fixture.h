#pragma once
// The install tests' fixture: a build against the reference kit, with the
// Microsoft libraries in place, and the names of what it installs.

#include <filesystem>
#include <set>
#include <string>

#include "builder/builder_fixture.h"

namespace install_fixture {

class InstallTest : public builder_fixture::BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    InstallMsLibraries();
  }
  // What the kit's project gives as the built game, and its runtime library.
  std::filesystem::path KitGame(const wchar_t* name) const { return MakeTestLayout().kit_project / L"game" / name; }
  std::filesystem::path KitRedist(const wchar_t* name) const { return MakeTestLayout().redist / name; }
  std::filesystem::path Installed(const wchar_t* name) const { return MakeTestLayout().game / name; }

  // The game folder's own files (the build's folder excluded).
  std::set<std::wstring> GameFolder() const {
    std::set<std::wstring> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(MakeTestLayout().game)) {
      if (entry.path().filename() != L"construction") names.insert(entry.path().filename().wstring());
    }
    return names;
  }
};

}  // namespace install_fixture
