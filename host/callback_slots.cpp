#include "host/host_functions.h"

namespace KIV {

// Function-local statics: constant-initialised to null before any export can
// run, and free of static initialisation order concerns.
ProgressCallBackFunc& progressSlot() {
  static ProgressCallBackFunc slot = nullptr;
  return slot;
}

CommentCallBackFunc& commentSlot() {
  static CommentCallBackFunc slot = nullptr;
  return slot;
}

bool& macroMessagesSlot() {
  static bool slot = false;
  return slot;
}

}  // namespace KIV
