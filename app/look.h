#pragma once
// Dear ImGui's configuration, the launcher's dark look scaled for the monitor,
// and its fonts.

#include <filesystem>
#include <span>

struct ImFont;

// Right after the context is created: no settings file next to the program
// (or anywhere), keyboard and pad navigation on, and Escape never taking
// the focus away.
void ConfigureImGui();

// The dark colours with the launcher's changes, then every size and the font
// scale multiplied by `dpi_scale`. Called again when the window moves to a
// monitor of another scale.
void ApplyLook(float dpi_scale);

// A proportional face the launcher can draw with: its regular and bold files
// in the fonts folder, and its family name as GDI knows it (Wine and Proton
// prefixes have an empty fonts folder, yet GDI has fonts of its own).
// `or_substitute`: GDI's stand-in for a missing family will do (Wine maps
// Arial to a face with the same metrics).
struct FontFace {
  const wchar_t* regular_file;
  const wchar_t* bold_file;
  const wchar_t* family;
  bool or_substitute;
};

// In order of preference.
inline constexpr FontFace kFontFaces[] = {
    {L"segoeui.ttf", L"segoeuib.ttf", L"Segoe UI", false},
    {L"tahoma.ttf", L"tahomabd.ttf", L"Tahoma", false},
    {L"arial.ttf", L"arialbd.ttf", L"Arial", true},
};

// Loads the first face of `faces` found in `fonts_dir` or through GDI at
// `size` pixels as the default font, and returns the font for titles and
// primary buttons: the first bold face found in the same order, else the
// regular one. With no face at all, the library's built-in font (with the
// dashes and ellipses it lacks taken from a system font) is the default and
// the result is null (the current font).
ImFont* LoadFonts(const std::filesystem::path& fonts_dir, float size,
                  std::span<const FontFace> faces = kFontFaces);
