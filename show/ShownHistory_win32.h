// The fair shuffle's history in the user's local application data (ShownHistory.h).
#pragma once

#include "show/FileSystem.h"
#include "show/ShownHistory.h"

namespace corvelle {

class TFileHistoryStore final : public THistoryStore {
 public:
  bool Load(size_t maxBytes, std::vector<uint8_t>& data) override;
  void Save(const std::vector<uint8_t>& data) override;
};

}  // namespace corvelle
