#include "engine/builtins/random_generator.h"

#include <unistd.h>

#include <ctime>

namespace KIV {

SeedSources currentSeedSources() {
  // Only the low 32 bits of the clock and the process id feed the seed.
  return SeedSources{static_cast<uint32_t>(std::time(nullptr)), static_cast<uint32_t>(getpid())};
}

void RandomGenerator::seed(uint32_t seconds, uint32_t processId) {
  const uint32_t mixed = seconds ^ ((processId ^ (seconds << 15)) << 1);
  carry_ = 0;
  // The low bits keep every component away from its all-zero fixed point.
  x_ = mixed | 1u;
  y_ = mixed | 2u;
  z_ = mixed | 4u;
  w_ = mixed | 8u;
  seeded_ = true;
}

uint32_t RandomGenerator::next() {
  if (!seeded_) {
    const SeedSources sources = currentSeedSources();
    seed(sources.seconds, sources.processId);
  }
  const uint32_t newX = 69069u * x_ + 1u;

  uint32_t newY = y_;
  newY ^= newY << 13;
  newY ^= newY >> 17;
  newY ^= newY << 5;

  const uint32_t sum = z_ + 2u * w_ + carry_;
  const uint32_t newCarry = ((z_ >> 2) + (w_ >> 3) + (carry_ >> 1)) >> 30;

  x_ = newX;
  y_ = newY;
  z_ = w_;
  w_ = sum;
  carry_ = newCarry;
  return newX + newY + sum;
}

}  // namespace KIV
