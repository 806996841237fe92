// The @rand generator: a congruential generator, a 13-17-5 shift register and
// a lag-two add-with-carry sequence combined. Each parser owns one; it seeds
// itself from the clock and the process id on first use.
#pragma once

#include <cstdint>

namespace KIV {

class RandomGenerator {
 public:
  uint32_t next();
  void seed(uint32_t seconds, uint32_t processId);
  bool seeded() const { return seeded_; }

 private:
  bool seeded_ = false;
  uint32_t x_ = 0, y_ = 0, z_ = 0, w_ = 0, carry_ = 0;
};

}  // namespace KIV
