#include "app/look.h"

#include <windows.h>

#include <cstring>
#include <system_error>
#include <vector>

#include "config/layout.h"
#include "imgui.h"

namespace fs = std::filesystem;

namespace {

// Characters of our French texts that the built-in font does not draw.
constexpr wchar_t kMissingFromBuiltIn[] = {L'\u2014', L'\u2026'};

ImFont* AddFontFile(const fs::path& file, float size) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return nullptr;
  return ImGui::GetIO().Fonts->AddFontFromFileTTF(WideToUtf8(file.native()).c_str(), size);
}

// The file of a font the system has and that draws every character above,
// asked from GDI: under Wine the fonts folder is empty but GDI still knows
// its own fonts. Empty when there is none.
std::vector<char> SystemFontWithMissingGlyphs() {
  std::vector<char> data;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return data;
  HFONT font = CreateFontW(-17, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  if (font) {
    HGDIOBJ previous = SelectObject(dc, font);
    constexpr int kCount = static_cast<int>(std::size(kMissingFromBuiltIn));
    WORD glyphs[kCount] = {};
    bool all_present = GetGlyphIndicesW(dc, kMissingFromBuiltIn, kCount, glyphs, GGI_MARK_NONEXISTING_GLYPHS) ==
                       static_cast<DWORD>(kCount);
    for (WORD glyph : glyphs) all_present = all_present && glyph != 0xFFFF;
    // Table 0 is the whole font file (a font inside a collection would need
    // the collection's own table, which Tahoma does not come in).
    const DWORD size = all_present ? GetFontData(dc, 0, 0, nullptr, 0) : GDI_ERROR;
    if (size != GDI_ERROR && size > 0) {
      data.resize(size);
      if (GetFontData(dc, 0, 0, data.data(), size) != size) data.clear();
    }
    SelectObject(dc, previous);
    DeleteObject(font);
  }
  DeleteDC(dc);
  return data;
}

// The built-in font, with the characters it lacks taken from a system font
// when one has them, so that dashes and ellipses are not drawn as boxes.
void AddBuiltInFont(float size) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ImFontConfig config;
  config.SizePixels = size;
  config.OversampleH = config.OversampleV = 1;
  config.PixelSnapH = true;
  atlas->AddFontDefault(&config);

  const std::vector<char> data = SystemFontWithMissingGlyphs();
  if (data.empty()) return;
  // The atlas frees the font data it owns with its own allocator.
  void* owned = IM_ALLOC(data.size());
  std::memcpy(owned, data.data(), data.size());
  ImFontConfig merge;
  merge.MergeMode = true;
  atlas->AddFontFromMemoryTTF(owned, static_cast<int>(data.size()), size, &merge);
}

}  // namespace

void ConfigureImGui() {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
}

void ApplyLook(float dpi_scale) {
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(28.0f, 22.0f);
  style.WindowRounding = 0.0f;
  style.ChildRounding = 6.0f;
  style.FramePadding = ImVec2(14.0f, 8.0f);
  style.FrameRounding = 6.0f;
  style.ItemSpacing = ImVec2(10.0f, 9.0f);
  style.GrabRounding = 6.0f;

  ImVec4* colors = style.Colors;
  colors[ImGuiCol_WindowBg] = ImVec4(0.09f, 0.10f, 0.11f, 1.00f);
  colors[ImGuiCol_ChildBg] = ImVec4(0.06f, 0.065f, 0.07f, 1.00f);
  colors[ImGuiCol_FrameBg] = ImVec4(0.16f, 0.17f, 0.19f, 1.00f);
  colors[ImGuiCol_CheckMark] = ImVec4(0.94f, 0.45f, 0.12f, 1.00f);
  colors[ImGuiCol_Button] = ImVec4(0.20f, 0.21f, 0.23f, 1.00f);
  colors[ImGuiCol_ButtonHovered] = ImVec4(0.27f, 0.28f, 0.31f, 1.00f);
  colors[ImGuiCol_ButtonActive] = ImVec4(0.16f, 0.17f, 0.19f, 1.00f);
  colors[ImGuiCol_Header] = ImVec4(0.16f, 0.17f, 0.19f, 1.00f);
  colors[ImGuiCol_HeaderHovered] = ImVec4(0.22f, 0.23f, 0.26f, 1.00f);
  colors[ImGuiCol_Separator] = ImVec4(0.22f, 0.23f, 0.26f, 1.00f);
  colors[ImGuiCol_PlotHistogram] = ImVec4(0.94f, 0.45f, 0.12f, 1.00f);

  style.ScaleAllSizes(dpi_scale);
  style.FontScaleDpi = dpi_scale;
}

ImFont* LoadFonts(const fs::path& fonts_dir, float size) {
  ImFont* regular = AddFontFile(fonts_dir / L"segoeui.ttf", size);
  if (!regular) AddBuiltInFont(size);
  ImFont* bold = AddFontFile(fonts_dir / L"segoeuib.ttf", size);
  return bold ? bold : regular;
}
