// processTemplate's work: albums into a symbol table, the template rendered,
// messages sent to the host, the output file written.
#include "host/album_export.h"

#include <climits>
#include <fstream>
#include <sstream>

#include "engine/parser/parser.h"
#include "host/album_records.h"
#include "host/host_functions.h"

namespace KIV {

namespace {

int32_t clampToInt32(std::size_t value) {
  return value > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(value);
}

void prepareAlbums(Symbols& table) {
  const std::vector<std::string>& records = albumList();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (ProgressCallBackFunc progress = progressSlot()) {
      progress(1, clampToInt32(i), clampToInt32(records.size() - 1));
    }
    table.push("albums", albumFromRecord(records[i]));
  }
}

// Renders into `out` and collects the messages. An exception that escapes
// the run (a value misused outside a function call, or memory running out)
// becomes one more message; what was rendered until then is kept.
void render(const char* templatePath, std::stringstream& out, ErrorList& messages) {
  try {
    Symbols table(true);
    prepareAlbums(table);
    Parser parser(templatePath ? templatePath : "", table);
    for (std::size_t i = 0; i < kHostFunctionCount; ++i) {
      parser.addFunction(kHostFunctions[i].name, kHostFunctions[i].function);
    }
    try {
      parser.run(out);
      parser.getErrors(messages);
    } catch (...) {
      parser.getErrors(messages);
      throw;
    }
  } catch (const std::exception& error) {
    messages.push_back(error.what());
  } catch (...) {
    messages.push_back("Unknown exception");
  }
}

// Each message goes to the host as "KIV : Parsing [message]". A message of
// any length is passed whole: nothing is cut, and the text lives in a buffer
// sized for it.
void sendMessages(const ErrorList& messages) {
  CommentCallBackFunc comment = commentSlot();
  if (!comment) return;
  for (const std::string& message : messages) {
    std::string text = "KIV : Parsing [" + message + "]";
    comment(text.c_str());
  }
}

void writeOutput(const char* outputPath, std::stringstream& out) {
  if (!outputPath) return;
  std::ofstream file(outputPath, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!file) return;
  // Straight from the stream's buffer: no copy of a possibly large page.
  if (out.tellp() > 0) file << out.rdbuf();
  file.flush();
}

}  // namespace

std::vector<std::string>& albumList() {
  static std::vector<std::string> records;
  return records;
}

void exportAlbums(const char* templatePath, const char* outputPath) {
  std::stringstream out;  // read back when the page is written
  ErrorList messages;
  {
    // Nothing a render creates outlives it; values that hold themselves
    // are reclaimed here.
    ValueScope renderValues;
    render(templatePath, out, messages);
  }
  try {
    sendMessages(messages);
  } catch (...) {
    // A message that cannot be built (memory exhausted) is dropped; the
    // output is still written.
  }
  try {
    writeOutput(outputPath, out);
  } catch (...) {
  }
}

}  // namespace KIV
