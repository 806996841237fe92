// Whether what one reading of a template kept may stand in for reading it
// again: compiled blocks and argument lists, kept expressions, tokens looked
// at again, read-only macro bodies.
//
// It is on unless the build defines DORVIL_READING_ONLY or a harness turns it
// off for its thread. Off, the interpreter reads every text each time it runs
// it: the plain reading that the faster paths must match byte for byte, and
// the reference the differential fuzz target and checks compare them with.
// Hosts never switch it.
#pragma once

namespace KIV {

class CompiledSwitch {
 public:
  static bool on() { return state(); }
  static void set(bool on) { state() = on; }

 private:
#ifdef DORVIL_READING_ONLY
  static constexpr bool kDefault = false;
#else
  static constexpr bool kDefault = true;
#endif
  static bool& state() {
    thread_local bool on = kDefault;
    return on;
  }
};

}  // namespace KIV
