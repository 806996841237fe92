// End-to-end test harness: a template text (plus optional files it includes)
// in; the rendered bytes and the exact messages out.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dorvil_test {

struct Rendered {
  std::string output;
  std::vector<std::string> messages;
};

// Renders `text` with a fresh public Parser over a memory buffer. `files`
// (name -> content) are written to a scratch directory that is the current
// directory during the render, so the template includes them by name.
Rendered render(const std::string& text, const std::map<std::string, std::string>& files = {});

}  // namespace dorvil_test
