#include "support/harness.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "engine/compiled/compiled_switch.h"
#include "engine/parser/parser.h"
#include "host/album_export.h"
#include "host/host_functions.h"

namespace dorvil_test {

namespace {

// Makes a directory the current one for the life of the object.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

Exported* capturing = nullptr;

void writeBytes(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// With DORVIL_DUMP_CASES naming a directory, every render and export also
// leaves its inputs there, so that bench/differential/check.sh can replay the
// tests' templates through two builds of the library. Numbers are claimed
// with mkdir, which is atomic, so test binaries may dump side by side.
void dumpCase(const std::string& text, const Files& files, const std::vector<std::string>& records) {
  const char* root = std::getenv("DORVIL_DUMP_CASES");
  if (root == nullptr || *root == '\0') return;
  static unsigned long next = 0;
  std::filesystem::path directory;
  for (;; ++next) {
    char number[32];
    std::snprintf(number, sizeof number, "%06lu", next);
    directory = std::filesystem::path(root) / number;
    std::error_code error;
    if (std::filesystem::create_directory(directory, error)) break;
    if (error) return;
  }
  for (const auto& [name, content] : files) writeBytes(directory / "files" / name, content);
  writeBytes(directory / "template.kiv", text);
  // The albums file holds one record per line, as a host would read it; a
  // record is cut at a zero byte, where addAlbum would end it anyway.
  std::string albums;
  for (const std::string& record : records) albums += record.substr(0, record.find('\0')) + '\n';
  writeBytes(directory / "albums.txt", albums);
  if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
    writeBytes(directory / "test.txt", std::string(test->test_suite_name()) + "." + test->name() + "\n");
  }
}

void captureMessage(const char* message) {
  capturing->messages.push_back(message);
}
void captureProgress(int32_t kind, int32_t first, int32_t second) {
  capturing->progress.push_back({kind, first, second});
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
#if defined(_WIN32)
  // No mkdtemp here: random names until one is new (creating a directory
  // fails when it exists, so two tests never share one).
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate =
        std::filesystem::temp_directory_path() / ("dorvil-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      // Forward slashes, as the tests join names with '/'.
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "dorvil-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory");
  path_ = pattern;
#endif
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::write(const std::string& name, const std::string& content) const {
  std::string full = path_ + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream file(full, std::ios::binary);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  return full;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string record(const std::vector<std::string>& fields) {
  std::string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) joined += '\xA7';
    joined += fields[i];
  }
  return joined;
}

std::vector<std::string> recordsFromAlbumsText(const std::string& text) {
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::string joined;
    std::size_t fieldStart = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', fieldStart);
      const std::string field =
          line.substr(fieldStart, tab == std::string::npos ? std::string::npos : tab - fieldStart);
      if (fieldStart > 0) joined += '\xA7';
      joined += field.empty() ? " " : field;
      if (tab == std::string::npos) break;
      fieldStart = tab + 1;
    }
    records.push_back(joined);
  }
  return records;
}

Rendered render(const std::string& text, const Files& files) {
  dumpCase(text, files, {});
  ScratchDirectory scratch;
  for (const auto& [name, content] : files) scratch.write(name, content);
  WorkingDirectory inside(scratch.path());
  Rendered result;
  KIV::ValueScope values;  // reclaims values that hold themselves
  KIV::Buffer buffer(text.data(), text.size());
  KIV::Parser parser(buffer);
  result.output = parser.run();
  parser.getErrors(result.messages);
  return result;
}

// Each case is rendered twice: as the library renders it, and reading every
// text each time it runs it (nothing replayed from an earlier reading), the
// plain reading that every faster path must match.
void checkCases(const std::vector<Case>& cases) {
  for (const bool replay : {true, false}) {
    SCOPED_TRACE(replay ? "as rendered" : "reading every text each time");
    KIV::CompiledSwitch::set(replay);
    for (const Case& c : cases) {
      SCOPED_TRACE("case: " + c.name);
      Rendered result = render(c.text, c.files);
      EXPECT_EQ(result.output, c.output);
      EXPECT_EQ(result.messages, c.messages);
    }
    KIV::CompiledSwitch::set(true);
  }
}

Exported exportAlbums(const std::string& templateText, const std::vector<std::string>& records,
                      const Files& files) {
  dumpCase(templateText, files, records);
  ScratchDirectory scratch;
  for (const auto& [name, content] : files) scratch.write(name, content);
  scratch.write("template.kiv", templateText);
  WorkingDirectory inside(scratch.path());
  KIV::albumList() = records;
  Exported result;
  capturing = &result;
  KIV::commentSlot() = captureMessage;
  KIV::progressSlot() = captureProgress;
  KIV::exportAlbums("template.kiv", "output.txt");
  KIV::commentSlot() = nullptr;
  KIV::progressSlot() = nullptr;
  capturing = nullptr;
  KIV::albumList().clear();
  result.outputExists = std::filesystem::exists("output.txt");
  result.output = readFile("output.txt");
  return result;
}

namespace {

struct ThreadWork {
  void (*work)(void*);
  void* argument;
};

void* runThreadWork(void* raw) {
  auto* work = static_cast<ThreadWork*>(raw);
  work->work(work->argument);
  return nullptr;
}

}  // namespace

void runOnStack(std::size_t stackBytes, void (*work)(void*), void* argument) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stackBytes);
  ThreadWork job{work, argument};
  pthread_t thread;
  if (pthread_create(&thread, &attributes, runThreadWork, &job) != 0) {
    pthread_attr_destroy(&attributes);
    throw std::runtime_error("cannot start a thread");
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

}  // namespace dorvil_test
