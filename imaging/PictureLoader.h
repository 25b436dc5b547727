// The picture catalogue and the path that turns a JPEG resource into a TFastDIB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/FastDIB.h"
#include "imaging/formats/JpegDecoder.h"

namespace corvelle {

// Catalogue picture i is the BINARY resource with the integer id PictureBaseId + i.
inline constexpr int32_t PictureCount = 30;
inline constexpr int32_t PictureBaseId = 1100;

// Decodes catalogue picture Index with decoder into decodeBuffer (its own size, converted to
// 32 bits) and stretches it over Dest, which keeps its size and 32 bits per pixel and has
// every pixel written. An index outside the catalogue, a missing resource or data the decoder
// rejects raises Exception, and Dest is left as it was.
void LoadPicture(int32_t Index, TFastDIB& Dest, TJpegFriend& decoder, TFastDIB& decodeBuffer);
// The same path for JPEG bytes from anywhere. A picture over the pixel budget is refused before
// decodeBuffer is touched; control's flag, once set, stops the decode with TDecodeAbandoned.
void DecodePicture(const uint8_t* data, size_t size, TFastDIB& Dest, TJpegFriend& decoder, TFastDIB& decodeBuffer,
                   const TDecodeControl& control = {});

// Decodes the BINARY resource `name` into image, which takes the picture's own format: its
// size, bottom-up, 24 bits for a colour picture; for a greyscale one 8 bits of grey level
// indices with their palette. A missing resource or undecodable data raises Exception.
void LoadResourceImage(const std::string& name, TFastDIB& image);

// The same for JPEG bytes from anywhere.
void DecodeImage(const uint8_t* data, size_t size, TFastDIB& image);

// A mask: LoadResourceImage, then ConvertDepth(8) (nothing to do for a greyscale JPEG).
void LoadMaskImage(const std::string& name, TFastDIB& maskImage);
void DecodeMaskImage(const uint8_t* data, size_t size, TFastDIB& maskImage);

}  // namespace corvelle
