// A frame that shows what the last one showed is told apart from one that
// shows anything new: the hover of a button, a moved window, the font atlas
// still to upload.

#include "app/frame_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "imgui.h"

namespace {

// A context with no renderer: the test plays the renderer's part for the
// font atlas once it has looked at the frame.
class FramePictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(880, 680);
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.IniFilename = nullptr;
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // Builds a frame of a window with one button; the fingerprint and whether
  // the textures had work, as the frame loop sees them.
  std::uint64_t Frame(bool* texture_work = nullptr) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("##page", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::Button("JOUER", ImVec2(200, 60));
    ImGui::TextUnformatted("Prêt à jouer");
    ImGui::End();
    ImGui::Render();
    const ImDrawData& data = *ImGui::GetDrawData();
    if (texture_work) *texture_work = HasTextureWork(data);
    for (ImTextureData* texture : ImGui::GetPlatformIO().Textures) {
      if (texture->Status == ImTextureStatus_WantCreate) texture->SetTexID(static_cast<ImTextureID>(1));
      if (texture->Status != ImTextureStatus_OK) texture->SetStatus(ImTextureStatus_OK);
    }
    return PictureFingerprint(data);
  }

  void PointerAt(float x, float y) { ImGui::GetIO().AddMousePosEvent(x, y); }
};

TEST_F(FramePictureTest, OnlyAChangedPictureCounts) {
  bool texture_work = false;
  Frame(&texture_work);
  EXPECT_TRUE(texture_work) << "the font atlas waits to be uploaded";
  PointerAt(600, 500);  // away from the window
  const std::uint64_t away = Frame(&texture_work);
  EXPECT_FALSE(texture_work);

  // The pointer moves, but over nothing that reacts: the same picture.
  PointerAt(610, 505);
  EXPECT_EQ(Frame(), away);
  PointerAt(350, 250);  // inside the window, beside the button
  const std::uint64_t beside = Frame();
  PointerAt(360, 255);
  EXPECT_EQ(Frame(), beside);

  // Over the button, it is highlighted: another picture, which stays while
  // the pointer stays on it.
  PointerAt(50, 30);
  const std::uint64_t hovered = Frame();
  EXPECT_NE(hovered, beside);
  PointerAt(55, 31);
  EXPECT_EQ(Frame(), hovered);

  // The display grows: everything is in another place.
  ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
  EXPECT_NE(Frame(), hovered);
}

}  // namespace
