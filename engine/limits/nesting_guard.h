// One bound for every kind of nesting the template controls: expressions,
// blocks, macro calls, includes and name expansions all recurse through the
// interpreter, and a host may call us on a thread with a 1 MB stack. They
// share one per-thread depth counter, entered and left here, so that mixing
// kinds of nesting cannot multiply the stack a render needs.
#pragma once

namespace KIV {

class NestingGuard {
 public:
  // Deep enough for any real template, shallow enough that the deepest mix
  // of nesting stays well inside a 1 MB stack, also with sanitizers.
  static constexpr int kLimit = 64;
  // Expressions may go a little deeper than statements: every include, block
  // and call evaluates its parameters inside its own level, and a runaway
  // recursion of those should be reported as what it is.
  static constexpr int kExpressionLimit = kLimit + 16;

  explicit NestingGuard(int limit = kLimit) : entered_(depth() < limit) {
    if (entered_) ++depth();
  }
  ~NestingGuard() {
    if (entered_) --depth();
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

  bool refused() const { return !entered_; }

  // Whether `levels` more guards of `limit` would all be entered.
  static bool hasRoom(int levels, int limit = kLimit) { return depth() + levels <= limit; }

 private:
  static int& depth() {
    thread_local int current = 0;
    return current;
  }
  bool entered_;
};

}  // namespace KIV
