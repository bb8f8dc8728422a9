#pragma once
// Cutting a project down to a rectangle of its canvas: a new movie whose
// canvas and capture area are the rectangle and whose recorded frames keep
// only what lies inside it.
#include <cstdint>
#include <memory>

#include "movie/rect_item.h"

class vistrel;

// A clone of the movie cut to the rectangle (relative to the canvas
// origin, right and bottom exclusive); null when the movie is null or the
// rectangle misses the canvas or the capture area. The movie is unchanged.
std::unique_ptr<vistrel> CropProjectToRect(int left, int top, int right, int bottom, const vistrel* movie);

// The part `cut` (inside `old`, same coordinates) of an encoded frame that
// shows `old`, encoded at zlib level 9; null when the data does not decode.
// The caller frees the result with std::free.
void* CropEncodedBlock(const platform::Rect& cut, const platform::Rect& old, const void* image, uint32_t length,
                       uint32_t* out_length);
