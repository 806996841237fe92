#include "engine/parser/call_arguments.h"

namespace KIV {

namespace {

// An array that grew long is not kept for later calls.
constexpr std::size_t kKeptCapacity = 64;

}  // namespace

CallArguments::Lease::Lease(CallArguments& arguments) : arguments_(arguments), array_(nullptr) {
  if (arguments_.inUse_ == arguments_.arrays_.size()) {
    arguments_.arrays_.push_back(std::make_unique<Object>(ObjectKind::Array));
  }
  array_ = arguments_.arrays_[arguments_.inUse_++].get();
}

// Leases end in the reverse order of their start: calls nest. A function may
// have changed the value it was given; whatever it holds is dropped.
CallArguments::Lease::~Lease() {
  --arguments_.inUse_;
  if (array_->kind() == ObjectKind::Array && array_->array().capacity() <= kKeptCapacity) {
    array_->array().clear();
  } else {
    array_->reset(ObjectKind::Array);
  }
}

}  // namespace KIV
