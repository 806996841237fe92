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

  // The steps this thread has spent under budgets so far: what reading a
  // stretch spent is kept with what replays it, so that the replay spends
  // the same. Without a budget nothing is counted, and nothing needs to be:
  // a budget is set for a whole render, so a stretch is read and replayed
  // under the same one.
  static uint64_t spentSoFar() { return state().spent; }

  // Whether `steps` more steps may be spent: work done in bulk (a run of
  // text written at once) that could not is done step by step instead, so
  // that it stops exactly where doing it step by step stops.
  static bool affords(uint64_t steps) {
    const State& budget = state();
    return !budget.limited || budget.remaining >= steps;
  }

  // Spends `steps` steps at once, for work that has no effect until its
  // last step (a list of arguments is read before anything uses it): running
  // out anywhere inside it ends the render with the same effects.
  static void spend(uint64_t steps) {
    State& budget = state();
    if (!budget.limited) return;
    if (budget.remaining < steps) {
      budget.remaining = 0;
      throw WorkBudgetExhausted{};
    }
    budget.remaining -= steps;
    budget.spent += steps;
  }

  // Called once per statement, loop pass, expression and macro call.
  static void spend() {
    State& budget = state();
    if (!budget.limited) return;
    if (budget.remaining == 0) throw WorkBudgetExhausted{};
    --budget.remaining;
    ++budget.spent;
  }

 private:
  struct State {
    bool limited = false;
    uint64_t remaining = 0;
    uint64_t spent = 0;
  };
  static State& state() {
    thread_local State budget;
    return budget;
  }
};

}  // namespace KIV
