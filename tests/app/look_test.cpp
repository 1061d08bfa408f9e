// The look at start-up: sizes and text scaled for the monitor, and which
// fonts end up in use when Segoe UI is there, half there, or absent.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/look.h"
#include "imgui.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The bytes of a TrueType font the system has, to stand in for Segoe UI.
std::string SystemFontFile() {
  std::string data;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontW(-17, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
  HGDIOBJ previous = SelectObject(dc, font);
  const DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
  if (size != GDI_ERROR) {
    data.resize(size);
    GetFontData(dc, 0, 0, data.data(), size);
  }
  SelectObject(dc, previous);
  DeleteObject(font);
  DeleteDC(dc);
  return data;
}

// A context with no renderer: the test plays the renderer's part for the
// font atlas.
class LookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(880, 680);
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    ConfigureImGui();
  }
  void TearDown() override { ImGui::DestroyContext(); }

  void Frame(const std::function<void()>& draw) {
    ImGui::NewFrame();
    ImGui::Begin("##test");
    draw();
    ImGui::End();
    ImGui::Render();
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
      if (tex->Status == ImTextureStatus_WantCreate) tex->SetTexID(static_cast<ImTextureID>(1));
      if (tex->Status != ImTextureStatus_OK) tex->SetStatus(ImTextureStatus_OK);
    }
  }

  TempDir fonts_;
};

// A 150 % display: padding 28 x 22 becomes 42 x 33, and text of base size 17
// is drawn 25.5 pixels high, which the library rounds to whole pixels.
TEST_F(LookTest, SizesAndTextFollowTheMonitorScale) {
  ApplyLook(1.5f);
  LoadFonts(fonts_.path(), 17.0f);
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.WindowPadding.x, 42.0f);
  EXPECT_EQ(style.WindowPadding.y, 33.0f);
  EXPECT_EQ(style.FramePadding.x, 21.0f);
  float text_size = 0.0f;
  Frame([&] {
    ImGui::PushFont(nullptr, 17.0f);
    text_size = ImGui::GetFontSize();
    ImGui::PopFont();
  });
  EXPECT_EQ(text_size, 26.0f);
}

TEST_F(LookTest, BothFacesPresent) {
  const std::string face = SystemFontFile();
  ASSERT_FALSE(face.empty());
  WriteFile(fonts_.path() / L"segoeui.ttf", face);
  WriteFile(fonts_.path() / L"segoeuib.ttf", face);
  ImFont* bold = LoadFonts(fonts_.path(), 17.0f);
  const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
  ASSERT_EQ(fonts.Size, 2);
  EXPECT_EQ(bold, fonts[1]);
  EXPECT_STREQ(fonts[0]->GetDebugName(), "segoeui.ttf");
}

// Titles and primary buttons then use the regular face, only larger.
TEST_F(LookTest, WithoutTheBoldFaceTitlesUseTheRegularOne) {
  WriteFile(fonts_.path() / L"segoeui.ttf", SystemFontFile());
  constexpr FontFace kSegoeOnly[] = {{L"segoeui.ttf", L"segoeuib.ttf", L"Police Imaginaire", false}};
  ImFont* bold = LoadFonts(fonts_.path(), 17.0f, kSegoeOnly);
  const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
  ASSERT_EQ(fonts.Size, 1);
  EXPECT_EQ(bold, fonts[0]);
  EXPECT_STREQ(fonts[0]->GetDebugName(), "segoeui.ttf");
}

std::vector<ImWchar> MissingFrenchCharacters() {
  std::vector<ImWchar> missing;
  ImFontBaked* baked = ImGui::GetFontBaked();
  for (ImWchar c : {L'é', L'è', L'à', L'ç', L'ù', L'ô', L'«', L'»', L'\u2014', L'\u2026', L'\u00b7'}) {
    if (!baked->FindGlyphNoFallback(c)) missing.push_back(c);
  }
  return missing;
}

// Wine's and Proton's case: no Segoe UI file. A proportional face of the
// system's draws the whole interface, titles in its bold face.
TEST_F(LookTest, WithoutSegoeUiAProportionalSystemFace) {
  ImFont* bold = LoadFonts(fonts_.path(), 17.0f);
  const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
  ASSERT_EQ(fonts.Size, 2);
  EXPECT_STRNE(fonts[0]->GetDebugName(), "ProggyClean.ttf");
  EXPECT_EQ(bold, fonts[1]);
  for (ImFont* font : {fonts[0], fonts[1]}) {
    std::vector<ImWchar> missing;
    Frame([&] {
      ImGui::PushFont(font, 17.0f);
      missing = MissingFrenchCharacters();
      ImGui::PopFont();
    });
    EXPECT_TRUE(missing.empty()) << "first missing: U+" << std::hex << static_cast<int>(missing.front());
  }
}

// No face at all (here: one the system does not have, and no stand-in
// accepted). The built-in font is the default, titles use the current font,
// and the French texts' accents, dashes and ellipses have real glyphs, not
// the fallback box.
TEST_F(LookTest, WithNoFaceTheBuiltInFontDrawsEveryFrenchCharacter) {
  constexpr FontFace kNone[] = {{L"segoeui.ttf", L"segoeuib.ttf", L"Police Imaginaire", false}};
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "unreadable segoeui.ttf" : "no segoeui.ttf");
    if (unreadable) {
      TearDown();
      SetUp();
      WriteFile(fonts_.path() / L"segoeui.ttf", "pas une police");
    }
    EXPECT_EQ(LoadFonts(fonts_.path(), 17.0f, kNone), nullptr);
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    ASSERT_EQ(fonts.Size, 1);
    EXPECT_STREQ(fonts[0]->GetDebugName(), "ProggyClean.ttf");

    std::vector<ImWchar> missing;
    Frame([&] { missing = MissingFrenchCharacters(); });
    EXPECT_TRUE(missing.empty()) << "first missing: U+" << std::hex << static_cast<int>(missing.front());
  }
}

}  // namespace
