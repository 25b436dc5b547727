// A user's own photograph, from the bytes of its file to a screen-sized buffer: JPEG decoded
// at the smallest DCT scale that still covers the screen, PNG through libpng, WebP through
// libwebp, HEIC and AVIF through libheif, and on Windows every other format its imaging
// component (WIC) takes; turned upright by its orientation and filled to the screen with its
// proportions kept (FillPicture.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"
#include "imaging/formats/DecodeLimits.h"
#include "imaging/formats/JpegDecoder.h"

namespace corvelle {

// Wic is the first of the kinds read through WIC: Wic + i is the format of the i-th of
// WicExtensions() (imaging/formats/WicDecoder.h), so that the kind says which name it had.
enum class TPictureKind : int { None, Jpeg, Png, Webp, Heic, Avif, Wic };

// The kind a file's name promises, its extension in any case: ".jpg" and ".jpeg" JPEG, ".png"
// PNG, ".webp" WebP, ".heic", ".heif" and ".hif" HEIC (when built with HEVC), ".avif" AVIF,
// then the extensions of the machine's WIC decoders; None for any other name.
TPictureKind PictureKindOfName(const std::wstring& name);

// Decodes data as the kind its name promised (other content is refused, not guessed), and
// fills Dest, which keeps its size and 32 bits and has every pixel written. decoder and
// decodeBuffer are the show's, reused; the decoder is back at its built-in pictures' settings
// afterwards (full scale, 236 grey levels). Any failure raises Exception and leaves Dest as
// it was; control's flag, once set, stops the decode with TDecodeAbandoned (DecodeLimits.h).
// With a decoder and buffers of Memory storage no Win32 object is touched. Given a pool, the
// fill draws in its bands (FillPicture.h); the decode stays on the calling thread.
void LoadUserPicture(const uint8_t* data, size_t size, TPictureKind kind, TFastDIB& Dest, TJpegFriend& decoder,
                     TFastDIB& decodeBuffer, const TDecodeControl& control = {}, TBandPool* pool = nullptr);

}  // namespace corvelle
