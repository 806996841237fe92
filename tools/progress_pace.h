// How often a progress line on a terminal is redrawn: at most about ten
// times a second. A terminal sent a line for every album or every file
// slows the work down, and nobody reads faster.
#pragma once

#include <chrono>

namespace dorvil_cli {

class ProgressPace {
 public:
  // Whether a redraw is due: the first always is, later ones a tenth of a
  // second after the last.
  bool due() const {
    return !drawnOnce_ || std::chrono::steady_clock::now() - lastDrawn_ >= std::chrono::milliseconds(100);
  }
  // The line was just drawn, due or not (the last state is always shown).
  void drawn() {
    drawnOnce_ = true;
    lastDrawn_ = std::chrono::steady_clock::now();
  }

 private:
  bool drawnOnce_ = false;
  std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace dorvil_cli
