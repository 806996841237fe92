// processTemplate's work: albums into a symbol table, the template rendered,
// messages sent to the host, the output file written (and its failure
// reported).
#include "host/album_export.h"

#include <climits>
#include <memory>
#include <ostream>

#include "engine/parser/macro_messages.h"
#include "engine/parser/parser.h"
#include "host/album_fields.h"
#include "host/album_records.h"
#include "host/host_functions.h"
#include "host/output_file.h"
#include "host/page_buffer.h"

namespace KIV {

namespace {

int32_t clampToInt32(std::size_t value) {
  return value > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(value);
}

// The albums go straight into the "albums" array, which exists only when
// there is at least one album.
void prepareAlbums(Symbols& table) {
  const std::vector<std::string>& records = albumList();
  ObjectRef albums;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (ProgressCallBackFunc progress = progressSlot()) {
      progress(1, clampToInt32(i), clampToInt32(records.size() - 1));
      if (i >= records.size()) break;  // the callback cleared the list
    }
    const std::string& entry = records[i];
    ObjectRef album = ObjectRef::make(isFieldsAlbum(entry) ? deferredAlbumFromFields(entry)
                                                           : deferredAlbumFromRecord(entry));
    if (!albums) {
      if (table.lookupForWrite("albums", albums)) return;
      albums->reset(ObjectKind::Array);
      albums->array().reserve(records.size());
    }
    albums->array().push_back(std::move(album));
  }
}

// Renders into `out` and collects the messages. An exception that escapes
// the run (a value misused outside a function call, or memory running out)
// becomes one more message; what was rendered until then is kept. Messages
// from macro bodies, when the host asked for them, follow the template's own.
void render(const char* templatePath, std::ostream& out, ErrorList& messages) {
  ErrorList fromMacros;
  std::unique_ptr<MacroMessageCollector> collector;
  try {
    if (macroMessagesSlot()) collector = std::make_unique<MacroMessageCollector>(fromMacros);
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
  collector.reset();
  try {
    messages.insert(messages.end(), fromMacros.begin(), fromMacros.end());
  } catch (...) {
    // Memory ran out: the template's own messages are sent all the same.
  }
  // The stream swallows a failure to grow (memory ran out) and drops all
  // later output; the page is then cut short, and the host must be told.
  if (out.bad()) messages.push_back("Error: output incomplete, memory exhausted");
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

// Writes the page; returns the message for the host when the file could not
// be opened or a write, flush or close failed, and the empty text otherwise.
std::string writeOutput(const char* outputPath, PageBuffer& page) {
  if (!outputPath) return std::string();
  OutputFile file(outputPath);
  std::ostream out(&file);
  // What was written before the page stream failed is kept.
  page.writeTo(out);
  const std::string reason = file.close();
  if (reason.empty()) return reason;
  return std::string("Error: cannot write output file '") + outputPath + "': " + reason;
}

}  // namespace

std::vector<std::string>& albumList() {
  static std::vector<std::string> records;
  return records;
}

namespace {

// Exports in progress: a callback may start another one.
int exportDepth = 0;

// Lists cleared while an export runs, kept for its albums' sake.
std::vector<std::vector<std::string>>& retiredLists() {
  static std::vector<std::vector<std::string>> lists;
  return lists;
}

// Holds the album list's records alive for one export.
class ExportInProgress {
 public:
  ExportInProgress() { ++exportDepth; }
  ~ExportInProgress() {
    if (--exportDepth == 0) std::vector<std::vector<std::string>>().swap(retiredLists());
  }
  ExportInProgress(const ExportInProgress&) = delete;
  ExportInProgress& operator=(const ExportInProgress&) = delete;
};

}  // namespace

void clearAlbumList() noexcept {
  std::vector<std::string>& records = albumList();
  if (exportDepth > 0) {
    try {
      retiredLists().push_back(std::move(records));
    } catch (...) {
      return;
    }
  }
  std::vector<std::string>().swap(records);
}

std::string* lastAlbumForChange() {
  std::vector<std::string>& records = albumList();
  if (records.empty()) return nullptr;
  std::string& last = records.back();
  if (exportDepth > 0) {
    std::string copy = last;
    retiredLists().emplace_back();
    retiredLists().back().push_back(std::move(last));
    last = std::move(copy);
  }
  return &last;
}

void exportAlbums(const char* templatePath, const char* outputPath) {
  // With memory exhausted for good, even the streams, or the message that
  // reports the failure, cannot be built; then nothing is written, but
  // nothing is thrown either.
  try {
    ExportInProgress exporting;
    PageBuffer page;  // read back when the page is written
    std::ostream out(&page);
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
    // A page that was not written, or was cut short, must not look like
    // success: the host hears of it after the template's own messages.
    const std::string failure = writeOutput(outputPath, page);
    if (!failure.empty()) sendMessages(ErrorList{failure});
  } catch (...) {
  }
}

}  // namespace KIV
