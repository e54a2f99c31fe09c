#pragma once
// Fixes the date the clock gives (header dates) for the scope of a test.
#include <cstdint>

#include "platform/file_time.h"
#include "platform/process_slots.h"

namespace testsupport {

class FixedClock {
 public:
  FixedClock(uint16_t year, uint16_t month, uint16_t day) {
    platform::CurrentProcessSlots().clock = [=] {
      platform::SystemTime t;
      t.year = year;
      t.month = month;
      t.day = day;
      return t;
    };
  }
  ~FixedClock() { platform::CurrentProcessSlots().clock = {}; }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
};

}  // namespace testsupport
