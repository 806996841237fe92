// The @rand generator: a congruential generator, a 13-17-5 shift register and
// a lag-two add-with-carry sequence combined. Each parser owns one; it seeds
// itself from the clock and the process id on first use.
#pragma once

#include <cstdint>

namespace KIV {

// Where a fresh generator takes its seed: the calendar time in seconds and
// the process id, both cut to 32 bits. Kept apart so the platform calls sit
// in one place.
struct SeedSources {
  uint32_t seconds;
  uint32_t processId;
};
SeedSources currentSeedSources();

class RandomGenerator {
 public:
  // The next number; the first call seeds from currentSeedSources().
  uint32_t next();
  // Fixes the sequence: the same seconds and process id give the same numbers.
  void seed(uint32_t seconds, uint32_t processId);
  bool seeded() const { return seeded_; }

 private:
  bool seeded_ = false;
  uint32_t x_ = 0, y_ = 0, z_ = 0, w_ = 0, carry_ = 0;
};

}  // namespace KIV
