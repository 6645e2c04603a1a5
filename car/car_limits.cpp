/*
 * Both checks clear one shared flag and neither sets it again, so a reader can run many and test
 * Ok() once.
 */
#include "car/car_limits.h"

#include <cstdio>

namespace qov {

bool LimitCheck::Holds(float v, const PhysicalRange& range, const char* what) {
  if (range.Holds(v)) return true;
  if (ok_ && fault_) {
    char text[128];
    snprintf(text, sizeof text, "%s %g is outside %g..%g", what, static_cast<double>(v),
             static_cast<double>(range.low), static_cast<double>(range.high));
    *fault_ = text;
  }
  // Cleared after the message is stored, since the test above needs it still true.
  ok_ = false;
  return false;
}

bool LimitCheck::Fail(const char* what) {
  if (ok_ && fault_) *fault_ = what;
  ok_ = false;
  return false;
}

}  // namespace qov
