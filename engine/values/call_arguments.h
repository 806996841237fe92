// Argument arrays for function calls, reused from call to call. A call in a
// loop would otherwise allocate its array and give it back on every pass;
// calls nest (a call in another's arguments), so there is one per level in
// use. Shared by an interpreter and the nested ones it builds, as the call
// output streams are.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/values/object.h"

namespace KIV {

class CallArguments {
 public:
  // An empty array value held for the life of one call; its elements are
  // dropped when the lease ends. Every call takes one: the common case is
  // inline.
  class Lease {
   public:
    explicit Lease(CallArguments& arguments) : arguments_(arguments) {
      if (arguments_.inUse_ == arguments_.arrays_.size()) arguments_.addArray();
      array_ = arguments_.arrays_[arguments_.inUse_++].get();
    }
    // Leases end in the reverse order of their start: calls nest. A function
    // may have changed the value it was given; whatever it holds is dropped.
    ~Lease() {
      --arguments_.inUse_;
      if (array_->kind() == ObjectKind::Array && array_->array().capacity() <= kKeptCapacity) {
        array_->array().clear();
      } else {
        array_->reset(ObjectKind::Array);
      }
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Object& array() { return *array_; }

   private:
    CallArguments& arguments_;
    Object* array_ = nullptr;
  };

 private:
  // An array that grew long is not kept for later calls.
  static constexpr std::size_t kKeptCapacity = 64;
  void addArray();

  std::vector<std::unique_ptr<Object>> arrays_;
  std::size_t inUse_ = 0;
};

// Makes `parameters` an empty array; one kept from an earlier call keeps
// its storage.
inline void startArray(Object& parameters) {
  if (parameters.kind() == ObjectKind::Array) {
    parameters.array().clear();
  } else {
    parameters.reset(ObjectKind::Array);
  }
}

}  // namespace KIV
