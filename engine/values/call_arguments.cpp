#include "engine/values/call_arguments.h"

namespace KIV {

void CallArguments::addArray() {
  arrays_.push_back(std::make_unique<Object>(ObjectKind::Array));
}

}  // namespace KIV
