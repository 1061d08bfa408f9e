#include "app/look.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "config/text.h"
#include "imgui.h"

namespace fs = std::filesystem;

namespace {

// Characters of our French texts that the built-in font does not draw.
constexpr wchar_t kMissingFromBuiltIn[] = {L'\u2014', L'\u2026'};
// What a face must draw to be used for the whole interface.
// The no-break space holds signs to their words (FrenchSpacing).
constexpr wchar_t kFrenchCharacters[] = L"éèêàâçôîûùëïœÉÀÇ«»’\u2014\u2026\u00b7\u00a0";

using FontBytes = std::vector<char>;

FontBytes ReadFontFile(const fs::path& file) {
  FontBytes data;
  std::ifstream in(file, std::ios::binary);
  if (!in) return data;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return data;
}

bool DrawsAll(HDC dc, const wchar_t* characters, int count) {
  std::vector<WORD> glyphs(static_cast<size_t>(count));
  if (GetGlyphIndicesW(dc, characters, count, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) !=
      static_cast<DWORD>(count)) {
    return false;
  }
  for (WORD glyph : glyphs) {
    if (glyph == 0xFFFF) return false;
  }
  return true;
}

// The file of the system's `family` face as GDI has it, when GDI has that very
// family (it otherwise substitutes another without saying; `or_substitute`
// takes that one too) and the face draws every one of `characters`. Empty
// otherwise.
FontBytes SystemFontData(const wchar_t* family, bool or_substitute, bool bold, const wchar_t* characters,
                         int count) {
  FontBytes data;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return data;
  HFONT font = CreateFontW(-17, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, family);
  if (font) {
    HGDIOBJ previous = SelectObject(dc, font);
    wchar_t chosen[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, chosen);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // A bold asked of a family without one comes back as the regular face,
    // made heavier on screen only: its file is the regular one.
    const bool right_weight = !bold || metrics.tmWeight >= FW_SEMIBOLD;
    if ((or_substitute || _wcsicmp(chosen, family) == 0) && right_weight && DrawsAll(dc, characters, count)) {
      // Table 0 is the whole font file (a font inside a collection would need
      // the collection's own table, which none of our faces come in).
      const DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
      if (size != GDI_ERROR && size > 0) {
        data.resize(size);
        if (GetFontData(dc, 0, 0, data.data(), size) != size) data.clear();
      }
    }
    SelectObject(dc, previous);
    DeleteObject(font);
  }
  DeleteDC(dc);
  return data;
}

FontBytes FaceData(const fs::path& fonts_dir, const FontFace& face, bool bold) {
  FontBytes data = ReadFontFile(fonts_dir / (bold ? face.bold_file : face.regular_file));
  if (data.empty()) data = SystemFontData(face.family, face.or_substitute, bold, kFrenchCharacters,
                                            static_cast<int>(std::size(kFrenchCharacters) - 1));
  return data;
}

// The atlas frees the font data it owns with its own allocator; a file it
// cannot read leaves no font behind.
ImFont* AddFont(const FontBytes& data, float size, const char* name, const ImFontConfig* merge = nullptr) {
  if (data.empty()) return nullptr;
  void* owned = IM_ALLOC(data.size());
  std::memcpy(owned, data.data(), data.size());
  ImFontConfig config = merge ? *merge : ImFontConfig();
  std::snprintf(config.Name, sizeof config.Name, "%s", name);
  return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(owned, static_cast<int>(data.size()), size, &config);
}

// The first face of the list that loads, regular or bold.
ImFont* AddFirstFace(const fs::path& fonts_dir, std::span<const FontFace> faces, float size, bool bold) {
  for (const FontFace& face : faces) {
    const std::wstring file = bold ? face.bold_file : face.regular_file;
    if (ImFont* font = AddFont(FaceData(fonts_dir, face, bold), size, WideToUtf8(file).c_str())) return font;
  }
  return nullptr;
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

  ImFontConfig merge;
  merge.MergeMode = true;
  AddFont(SystemFontData(L"Tahoma", true, false, kMissingFromBuiltIn, static_cast<int>(std::size(kMissingFromBuiltIn))),
          size, "Tahoma", &merge);
}

}  // namespace

void ConfigureImGui() {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  // Escape and the pad's B mean "back" on the pages that have a way back; on
  // the others they must not take the focus away, or the keyboard and the pad
  // would be left with nothing to move from until a mouse click.
  io.ConfigNavEscapeClearFocusItem = false;
  io.ConfigNavEscapeClearFocusWindow = false;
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

ImFont* LoadFonts(const fs::path& fonts_dir, float size, std::span<const FontFace> faces) {
  ImFont* regular = AddFirstFace(fonts_dir, faces, size, false);
  if (!regular) AddBuiltInFont(size);
  ImFont* bold = AddFirstFace(fonts_dir, faces, size, true);
  return bold ? bold : regular;
}
