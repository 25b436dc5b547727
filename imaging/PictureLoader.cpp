#include "imaging/PictureLoader.h"

#include "base/Exceptions.h"
#include "base/ResourceStream.h"

namespace corvelle {

void LoadPicture(int32_t Index, TFastDIB& Dest, TJpegFriend& decoder, TFastDIB& decodeBuffer) {
  // Checked here because the id is formed in 32 bits and Windows keeps only its low 16.
  if (Index < 0 || Index >= PictureCount)
    throw Exception("Resource " + std::to_string(int64_t{PictureBaseId} + Index) + " not found");

  const TResourceStream stream(PictureBaseId + Index, kBinaryResourceType);
  decoder.LoadFromStream(stream);
  decodeBuffer.Allocate(decoder.Width(), decoder.Height(), 24);
  decodeBuffer.LoadFromBitmapHandle(decoder.Bitmap());
  decodeBuffer.ConvertDepth(32);
  decodeBuffer.StretchBilinear(Dest);
}

void LoadResourceImage(const std::string& name, TFastDIB& image) {
  const TResourceStream stream(name, kBinaryResourceType);
  // Declared after the stream, so freed before it.
  TJpegFriend decoder;
  decoder.LoadFromStream(stream);
  image.LoadFromBitmapHandle(decoder.Bitmap());
}

void LoadMaskImage(const std::string& name, TFastDIB& maskImage) {
  LoadResourceImage(name, maskImage);
  maskImage.ConvertDepth(8);
}

}  // namespace corvelle
