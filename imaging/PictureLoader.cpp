/*
 * Turns JPEG bytes, taken from a BINARY resource or handed in by the caller, into the pixels of a
 * TFastDIB. The resource functions open a stream and pass its bytes to their decoding counterpart,
 * so the stream lives until the decode is done. Masks take the plain image path and then drop to 8
 * bits.
 */
#include "imaging/PictureLoader.h"

#include "base/Exceptions.h"
#include "base/ResourceStream.h"

namespace corvelle {

void LoadPicture(int32_t Index, TFastDIB& Dest, TJpegFriend& decoder, TFastDIB& decodeBuffer) {
  // Checked here because the id is formed in 32 bits and Windows keeps only its low 16.
  if (Index < 0 || Index >= PictureCount)
    throw Exception("Resource " + std::to_string(int64_t{PictureBaseId} + Index) + " not found");

  const TResourceStream stream(PictureBaseId + Index, kBinaryResourceType);
  DecodePicture(stream.Data(), stream.Size(), Dest, decoder, decodeBuffer);
}

void DecodePicture(const uint8_t* data, size_t size, TFastDIB& Dest, TJpegFriend& decoder, TFastDIB& decodeBuffer,
                   const TDecodeControl& control) {
  decoder.LoadFromMemory(data, size);
  decodeBuffer.Allocate(decoder.Width(), decoder.Height(), 24);
  decodeBuffer.LoadFromBitmapHandle(decoder.Bitmap(control));
  // The stretch needs both buffers at one depth, and Dest has 32 bits.
  decodeBuffer.ConvertDepth(32);
  // The first write to Dest: an exception from a step above leaves its pixels alone.
  decodeBuffer.StretchBilinear(Dest);
}

void LoadResourceImage(const std::string& name, TFastDIB& image) {
  const TResourceStream stream(name, kBinaryResourceType);
  DecodeImage(stream.Data(), stream.Size(), image);
}

void DecodeImage(const uint8_t* data, size_t size, TFastDIB& image) {
  TJpegFriend decoder;
  decoder.LoadFromMemory(data, size);
  image.LoadFromBitmapHandle(decoder.Bitmap());
}

void LoadMaskImage(const std::string& name, TFastDIB& maskImage) {
  const TResourceStream stream(name, kBinaryResourceType);
  DecodeMaskImage(stream.Data(), stream.Size(), maskImage);
}

void DecodeMaskImage(const uint8_t* data, size_t size, TFastDIB& maskImage) {
  DecodeImage(data, size, maskImage);
  maskImage.ConvertDepth(8);
}

}  // namespace corvelle
