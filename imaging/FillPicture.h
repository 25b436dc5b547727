// A user's photograph on the screen: turned upright by its EXIF orientation, then scaled to
// fill the screen with its proportions kept, the overhang cropped equally on both sides.
// (The built-in pictures are stretched instead, see PictureLoader.h.)
#pragma once

#include <cstdint>

#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"

namespace corvelle {

// A rectangle of the upright picture, top counted from the top as seen on screen.
struct TCropRect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TCropRect&, const TCropRect&) = default;
};

// The largest centred part of an upright width x height picture that has the screen's
// proportions: full height and cropped sides for a picture wider than the screen, full width
// and cropped top and bottom otherwise. Sides round to the nearest pixel, halves to even,
// and are never below 1. All sizes must be positive.
TCropRect FillCropRect(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight);

// libjpeg's DCT scale denominator (8, 4, 2 or 1) that decodes a width x height JPEG of the
// given orientation to the smallest size still covering the screen: after turning it upright,
// both sides at least the screen's. Each decoded side is the full one divided and rounded up.
int ChooseDctScale(int32_t width, int32_t height, int orientation, int32_t screenWidth, int32_t screenHeight);

// Writes the part `crop` of src turned upright by orientation (1 to 8; anything else is 1)
// into dest, which becomes crop.Width x crop.Height at 32 bits, bottom-up, its fourth bytes 0.
// src has 24 or 32 bits per pixel; crop must lie inside the upright picture.
//
// Given a pool, both draw their output rows in its bands through TBandPool::RunBehind, so
// that the picture worker may fill while the frames are drawn; the bytes are the same.
void OrientCrop(const TFastDIB& src, int orientation, const TCropRect& crop, TFastDIB& dest, TBandPool* pool = nullptr);

// The whole way: the upright picture's FillCropRect for Dest's size, cut out by OrientCrop
// and stretched over Dest with StretchBilinear. Dest keeps its size and 32 bits.
void FillPicture(const TFastDIB& decoded, int orientation, TFastDIB& Dest, TBandPool* pool = nullptr);

}  // namespace corvelle
