#pragma once
// Dear ImGui's configuration, the launcher's dark look scaled for the monitor,
// and its fonts.

#include <filesystem>

struct ImFont;

// Right after the context is created: no settings file next to the program
// (or anywhere), keyboard navigation on.
void ConfigureImGui();

// The dark colours with the launcher's changes, then every size and the font
// scale multiplied by `dpi_scale`.
void ApplyLook(float dpi_scale);

// Loads Segoe UI regular (the default font) and bold from `fonts_dir` at
// `size` pixels and returns the font for titles and primary buttons: the bold
// face, else the regular one, else null (the current font) when the built-in
// font stands in for a missing regular face.
ImFont* LoadFonts(const std::filesystem::path& fonts_dir, float size);
