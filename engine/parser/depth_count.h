// DepthCount: raises a counter for the life of a scope, also when an
// exception passes through (blocks and loops entered, recordings open).
#pragma once

#include <cstdint>

namespace KIV {

class DepthCount {
 public:
  explicit DepthCount(int32_t& depth) : depth_(depth) { ++depth_; }
  ~DepthCount() { --depth_; }
  DepthCount(const DepthCount&) = delete;
  DepthCount& operator=(const DepthCount&) = delete;

 private:
  int32_t& depth_;
};

}  // namespace KIV
