// A decode that may be abandoned: the show asks its worker to stop when it ends, and a
// decoder asks between pieces of its work (rows, bands, chunks of input) whether to go on.
#pragma once

#include <functional>

#include "base/Exceptions.h"

namespace corvelle {

// True once the picture is no longer wanted. Empty: never.
using TDecodeCancel = std::function<bool()>;

// Raised by a decoder that was told to stop: the picture is dropped, not broken.
class EDecodeCancelled : public Exception {
 public:
  EDecodeCancelled() : Exception("Decoding abandoned") {}
};

inline void ThrowIfCancelled(const TDecodeCancel& cancel) {
  if (cancel && cancel()) throw EDecodeCancelled();
}

}  // namespace corvelle
