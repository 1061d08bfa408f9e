// The font rasteriser Dear ImGui carries, compiled once for the artwork.
#define STB_TRUETYPE_IMPLEMENTATION
#include "imstb_truetype.h"
