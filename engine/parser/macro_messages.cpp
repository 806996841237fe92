#include "engine/parser/macro_messages.h"

namespace KIV {

namespace {

// Exports run on one thread at a time; null when nobody asked.
std::vector<std::string>* collector = nullptr;

}  // namespace

MacroMessageCollector::MacroMessageCollector(std::vector<std::string>& into) : previous_(collector) {
  collector = &into;
}

MacroMessageCollector::~MacroMessageCollector() {
  collector = previous_;
}

void keepMacroMessages(const std::string& callText, int32_t callLine, const std::vector<std::string>& messages) {
  if (collector == nullptr) return;
  try {
    const std::string origin =
        "In macro " + callText + " called at line " + std::to_string(static_cast<uint32_t>(callLine)) + ": ";
    for (const std::string& message : messages) collector->push_back(origin + message);
  } catch (...) {
    // Memory ran out: what could not be kept is lost, and the render goes
    // on as it would without a collector.
  }
}

}  // namespace KIV
