#include "tests/ui/harness.h"

#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>

#include "app/look.h"
#include "config/text.h"
#include "imgui_internal.h"
#include "ui/ui.h"

namespace {

UiHarness* HarnessOf(ImGuiContext* ctx) { return static_cast<UiHarness*>(ctx->TestEngine); }

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\t'; }

struct GlyphInfo {
  const ImFontBaked* baked;
  const ImFontGlyph* glyph;
  float space_advance;  // of the same baked font, unscaled
};

// One glyph as the draw list holds it.
struct DrawnGlyph {
  const GlyphInfo* info;
  float pen_x, pen_y, scale;
  ImU32 color;
};

}  // namespace

// The library's test-engine hook points: items of the frame being built.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData* item) {
  // Windows come without item data; only widgets can be clicked. The
  // library's implicit window registers its title bar, which no page draws.
  if (!item || !HarnessOf(ctx) || (ctx->CurrentWindow && ctx->CurrentWindow->IsFallbackWindow)) return;
  HarnessOf(ctx)->OnItemAdd(id, bb.Min, bb.Max, (item->ItemFlags & ImGuiItemFlags_Disabled) != 0);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
  if (HarnessOf(ctx)) HarnessOf(ctx)->OnItemInfo(id, label, flags);
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }

bool SameColor(const ImVec4& a, const ImVec4& b) {
  constexpr float kByte = 1.0f / 255.0f;
  return std::fabs(a.x - b.x) <= kByte && std::fabs(a.y - b.y) <= kByte && std::fabs(a.z - b.z) <= kByte &&
         std::fabs(a.w - b.w) <= kByte;
}

std::string CollapseBlanks(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (IsBlank(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

UiHarness::UiHarness(ImVec2 display_size) {
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  context_->TestEngine = this;
  context_->TestEngineHookItems = true;

  ConfigureImGui();
  ApplyLook(1.0f);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = display_size;
  io.DeltaTime = 1.0f / 60.0f;
  // Textures are "created" by CompleteTextureRequests: the atlas grows as
  // glyphs are needed, as it does with the Direct3D renderer.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  // Big enough never to grow, hence never to repack, within a frame: glyphs
  // drawn before a repack would no longer be found where the atlas says.
  io.Fonts->TexMinWidth = 2048;
  io.Fonts->TexMinHeight = 2048;
  // The fonts of a system without Segoe UI, Wine's case.
  bold_font_ = LoadFonts(std::filesystem::temp_directory_path() / L"kelb2-sans-polices", 17.0f);
}

UiHarness::~UiHarness() {
  context_->TestEngine = nullptr;
  ImGui::DestroyContext(context_);
}

void UiHarness::OnItemAdd(ImGuiID id, const ImVec2& min, const ImVec2& max, bool disabled) {
  Widget w;
  w.id = id;
  w.min = min;
  w.max = max;
  w.disabled = disabled;
  building_.push_back(std::move(w));
}

void UiHarness::OnItemInfo(ImGuiID id, const char* label, int status_flags) {
  for (auto it = building_.rbegin(); it != building_.rend(); ++it) {
    if (it->id != id) continue;
    it->label = label ? label : "";
    it->checkable = (status_flags & ImGuiItemStatusFlags_Checkable) != 0;
    it->checked = (status_flags & ImGuiItemStatusFlags_Checked) != 0;
    return;
  }
}

void UiHarness::CompleteTextureRequests() {
  for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
    switch (tex->Status) {
      case ImTextureStatus_WantCreate:
        tex->SetTexID(static_cast<ImTextureID>(tex->UniqueID + 1));
        tex->SetStatus(ImTextureStatus_OK);
        break;
      case ImTextureStatus_WantUpdates: tex->SetStatus(ImTextureStatus_OK); break;
      case ImTextureStatus_WantDestroy:
        tex->SetTexID(ImTextureID_Invalid);
        tex->SetStatus(ImTextureStatus_Destroyed);
        break;
      default: break;
    }
  }
}

void UiHarness::Frame(const std::function<void()>& draw) {
  ImGui::SetCurrentContext(context_);
  const ImTextureData* atlas_before = ImGui::GetIO().Fonts->TexData;
  building_.clear();
  ImGui::NewFrame();
  draw();
  ImGui::Render();
  if (ImGui::GetIO().Fonts->TexData != atlas_before && atlas_before != nullptr) {
    throw std::runtime_error("the font atlas was rebuilt during the frame: raise TexMinWidth/TexMinHeight");
  }
  widgets_ = std::move(building_);
  building_.clear();
  ReadTexts();
  CompleteTextureRequests();
}

void UiHarness::Frame(Ui& ui) {
  Frame([&ui] { DrawUi(ui); });
}

const UiHarness::Widget* UiHarness::Find(std::string_view label) const {
  for (const Widget& w : widgets_) {
    std::string_view visible = w.label;
    const size_t hashes = visible.find("##");
    if (hashes != std::string_view::npos) visible = visible.substr(0, hashes);
    if (visible == label || w.label == label) return &w;
  }
  return nullptr;
}

bool UiHarness::Click(std::string_view label, const std::function<void()>& draw) {
  const Widget* w = Find(label);
  if (!w) return false;
  const ImVec2 centre((w->min.x + w->max.x) * 0.5f, (w->min.y + w->max.y) * 0.5f);
  ImGuiIO& io = ImGui::GetIO();
  io.AddMousePosEvent(centre.x, centre.y);
  Frame(draw);
  io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
  Frame(draw);
  io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
  Frame(draw);
  return true;
}

bool UiHarness::Click(std::string_view label, Ui& ui) {
  return Click(label, [&ui] { DrawUi(ui); });
}

std::string UiHarness::Press(ImGuiKey key, const std::function<void()>& draw) {
  ImGuiIO& io = ImGui::GetIO();
  io.AddKeyEvent(key, true);
  Frame(draw);
  const ImGuiID activated = context_->NavActivatePressedId;
  const std::string label = activated == 0 ? std::string() : LabelOf(activated);
  io.AddKeyEvent(key, false);
  Frame(draw);
  return label;
}

std::string UiHarness::Press(ImGuiKey key, Ui& ui) {
  return Press(key, [&ui] { DrawUi(ui); });
}

bool UiHarness::MoveFocusTo(std::string_view label, ImGuiKey move, Ui& ui, int tries) {
  for (int i = 0; i <= tries; ++i) {
    if (FocusedLabel() == label) return true;
    if (i < tries) Press(move, ui);
  }
  return false;
}

std::string UiHarness::FocusedLabel() const {
  ImGui::SetCurrentContext(context_);
  const ImGuiID focused = ImGui::GetFocusID();
  if (focused == 0 || !context_->NavCursorVisible) return {};
  const std::string label = LabelOf(focused);
  return label.starts_with('#') && !label.starts_with("##") ? std::string() : label;
}

std::vector<ImVec4> UiHarness::ColorsIn(const Widget& widget) const {
  std::vector<ImVec4> colors;
  const ImDrawData* draw_data = ImGui::GetDrawData();
  if (!draw_data) return colors;
  for (const ImDrawList* list : draw_data->CmdLists) {
    for (const ImDrawVert& v : list->VtxBuffer) {
      if (v.pos.x < widget.min.x - 0.5f || v.pos.x > widget.max.x + 0.5f || v.pos.y < widget.min.y - 0.5f ||
          v.pos.y > widget.max.y + 0.5f) {
        continue;
      }
      colors.push_back(ImGui::ColorConvertU32ToFloat4(v.col));
    }
  }
  return colors;
}

std::string UiHarness::LabelOf(ImGuiID id) const {
  for (const Widget& w : widgets_) {
    if (w.id != id) continue;
    const size_t hashes = w.label.find("##");
    // A field known only by its "##id" goes by that.
    return hashes == std::string::npos || hashes == 0 ? w.label : w.label.substr(0, hashes);
  }
  return "#" + std::to_string(id);
}

// Glyph quads are found by their atlas position; spaces, which draw nothing,
// come back from the gaps between pen positions.
void UiHarness::ReadTexts() {
  texts_.clear();
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  const ImTextureData* tex = atlas->TexData;
  const ImDrawData* draw_data = ImGui::GetDrawData();
  if (!tex || !draw_data) return;

  const auto pixel = [tex](float u, float v) {
    return std::make_pair(static_cast<int>(std::lround(u * tex->Width)),
                          static_cast<int>(std::lround(v * tex->Height)));
  };
  std::vector<GlyphInfo> infos;
  std::map<std::pair<int, int>, size_t> by_position;
  const auto& pool = atlas->Builder->BakedPool;
  for (int n = 0; n < pool.Size; ++n) {
    const ImFontBaked& baked = pool[n];
    float space_advance = baked.Size * 0.25f;
    for (const ImFontGlyph& glyph : baked.Glyphs) {
      if (glyph.Codepoint == ' ') space_advance = glyph.AdvanceX;
    }
    for (const ImFontGlyph& glyph : baked.Glyphs) {
      if (!glyph.Visible || glyph.PackId < 0) continue;
      by_position[pixel(glyph.U0, glyph.V0)] = infos.size();
      infos.push_back({&baked, &glyph, space_advance});
    }
  }

  std::vector<DrawnGlyph> drawn;
  for (const ImDrawList* list : draw_data->CmdLists) {
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback || cmd.TexRef._TexData != tex) continue;
      const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
      const ImDrawVert* vtx = list->VtxBuffer.Data + cmd.VtxOffset;
      for (unsigned i = 0; i + 6 <= cmd.ElemCount;) {
        const unsigned a = idx[i];
        const bool quad = idx[i + 1] == a + 1 && idx[i + 2] == a + 2 && idx[i + 3] == a && idx[i + 4] == a + 2 &&
                          idx[i + 5] == a + 3;
        const auto found = quad ? by_position.find(pixel(vtx[a].uv.x, vtx[a].uv.y)) : by_position.end();
        if (found == by_position.end() || pixel(vtx[a + 2].uv.x, vtx[a + 2].uv.y) !=
                                              pixel(infos[found->second].glyph->U1, infos[found->second].glyph->V1)) {
          i += 3;
          continue;
        }
        const GlyphInfo& info = infos[found->second];
        const float scale = (vtx[a + 2].pos.x - vtx[a].pos.x) / (info.glyph->X1 - info.glyph->X0);
        drawn.push_back({&info, vtx[a].pos.x - info.glyph->X0 * scale, vtx[a].pos.y - info.glyph->Y0 * scale, scale,
                         vtx[a].col});
        i += 6;
      }
    }
  }

  const DrawnGlyph* previous = nullptr;
  for (const DrawnGlyph& g : drawn) {
    const float size = g.info->baked->Size * g.scale;
    bool same_run = previous && previous->color == g.color && std::fabs(previous->pen_y - g.pen_y) < 0.5f &&
                    previous->info->baked == g.info->baked;
    int spaces = 0;
    if (same_run) {
      const float end = previous->pen_x + previous->info->glyph->AdvanceX * previous->scale;
      const float space_width = g.info->space_advance * g.scale;
      const float gap = g.pen_x - end;
      spaces = static_cast<int>(std::lround(gap / space_width));
      same_run = gap > -0.5f && spaces <= 3;
    }
    if (!same_run) {
      TextRun run;
      run.color = ImGui::ColorConvertU32ToFloat4(g.color);
      run.size = size;
      run.pos = ImVec2(g.pen_x, g.pen_y);
      texts_.push_back(std::move(run));
    } else {
      texts_.back().text.append(static_cast<size_t>(spaces > 0 ? spaces : 0), ' ');
    }
    AppendUtf8(texts_.back().text, static_cast<char32_t>(g.info->glyph->Codepoint));
    texts_.back().right = g.pen_x + g.info->glyph->X1 * g.scale;
    previous = &g;
  }
}

std::string UiHarness::AllText() const {
  std::string all;
  for (const TextRun& run : texts_) all += run.text + "\n";
  return all;
}

bool UiHarness::Shows(std::string_view text) const { return ColorOf(text).has_value(); }

std::optional<ImVec4> UiHarness::ColorOf(std::string_view text) const {
  const std::string wanted = CollapseBlanks(text);
  if (wanted.empty()) return std::nullopt;
  std::string joined;
  std::vector<size_t> starts;
  for (const TextRun& run : texts_) {
    if (!joined.empty()) joined += ' ';
    starts.push_back(joined.size());
    joined += CollapseBlanks(run.text);
  }
  const size_t at = joined.find(wanted);
  if (at == std::string::npos) return std::nullopt;
  size_t run = 0;
  while (run + 1 < starts.size() && starts[run + 1] <= at) ++run;
  return texts_[run].color;
}
