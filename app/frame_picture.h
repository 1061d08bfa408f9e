#pragma once
// Whether a frame must be rendered. Under Wine the software renderer costs
// most of a core for every frame presented, and a pointer moving over the
// window asks for a frame at every step, although the picture changes only
// when what lies under the pointer does: a frame whose draw data are those of
// the last frame presented is built (cheap) but neither rendered nor
// presented. Hover changes, focus, the text cursor and animations change the
// draw data, and still draw.

#include <cstdint>

struct ImDrawData;

// A fingerprint of everything a frame shows: the display's position, size and
// scale, and every list's vertices, indices and commands (clip rectangle,
// texture, offsets, count, callback). Frames with the same fingerprint show
// the same picture.
std::uint64_t PictureFingerprint(const ImDrawData& data);

// Whether the backend has a texture to create, update or destroy (the font
// atlas growing): such a frame is rendered whatever it shows.
bool HasTextureWork(const ImDrawData& data);
