// Natively a timer never ticks by itself: whoever drives it calls Fire().
#include "base/Timer.h"

namespace corvelle {

TTimer::TTimer() = default;
TTimer::~TTimer() = default;
void TTimer::Update() {}

}  // namespace corvelle
