// A cap on the work one thread's renders may do, for harnesses that feed the
// interpreter arbitrary templates (fuzzers). A template may loop for ever by
// design (@while (1) {}), and such a harness needs every input to finish.
// The budget is off unless a harness sets it; hosts never do.
#pragma once

#include <cstdint>

namespace KIV {

// Thrown when the budget runs out. Not derived from std::exception, so that
// nothing in the interpreter reports it as a template error: it unwinds the
// whole render to the harness.
struct WorkBudgetExhausted {};

class WorkBudget {
 public:
  // Allows `steps` more statements, passes and expressions; 0 switches the
  // budget off.
  static void set(uint64_t steps) {
    state().limited = steps != 0;
    state().remaining = steps;
  }

  // Whether a budget is set: work done in bulk must then be counted step
  // by step, so that it runs out at the same step.
  static bool limited() { return state().limited; }

  // Called once per statement, loop pass, expression and macro call.
  static void spend() {
    State& budget = state();
    if (!budget.limited) return;
    if (budget.remaining == 0) throw WorkBudgetExhausted{};
    --budget.remaining;
  }

 private:
  struct State {
    bool limited = false;
    uint64_t remaining = 0;
  };
  static State& state() {
    thread_local State budget;
    return budget;
  }
};

}  // namespace KIV
