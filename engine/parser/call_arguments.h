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
  // dropped when the lease ends.
  class Lease {
   public:
    explicit Lease(CallArguments& arguments);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    Object& array() { return *array_; }

   private:
    CallArguments& arguments_;
    Object* array_;
  };

 private:
  std::vector<std::unique_ptr<Object>> arrays_;
  std::size_t inUse_ = 0;
};

}  // namespace KIV
