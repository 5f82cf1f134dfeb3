#include "ProfileLayout.h"

namespace qv {

TTimerClass* ProfileRestoreTimer = nullptr;

void TTimerClass::RestoreNext(TTimerClass*) {}

std::string MakeWindowKey(std::int32_t) { return {}; }

}  // namespace qv
