#include "support/harness.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

void captureMessage(const char* message) {
  capturing->messages.push_back(message);
}
void captureProgress(int32_t kind, int32_t first, int32_t second) {
  capturing->progress.push_back({kind, first, second});
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dorvil-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory");
  path_ = pattern;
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

Rendered render(const std::string& text, const Files& files) {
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

void checkCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("case: " + c.name);
    Rendered result = render(c.text, c.files);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.messages, c.messages);
  }
}

Exported exportAlbums(const std::string& templateText, const std::vector<std::string>& records,
                      const Files& files) {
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
