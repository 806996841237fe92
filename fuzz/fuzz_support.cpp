#include "fuzz_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "host/album_records.h"

// ---- allocation cap (see fuzz_support.h). Every ordinary form of new and
// delete is replaced, so that all of them go through malloc and free and stay
// consistent with each other, also where libFuzzer allocates with
// new (std::nothrow) and frees with delete. The aligned forms keep the
// sanitizer's implementation; they are only ever paired among themselves.

namespace {

// The budget of the AllocationBudget alive, if any. Only the fuzzing thread
// runs the library; libFuzzer's watchdog thread allocates rarely, and a
// request of it counted against the budget does no harm.
std::atomic<bool> budgetActive{false};
std::atomic<std::size_t> budgetLeft{0};

// Whether a request was refused while a budget was active, also one whose
// failure the library absorbed (a stream that goes bad).
std::atomic<bool> budgetRefused{false};

void* refuse() noexcept {
  if (budgetActive.load(std::memory_order_relaxed)) budgetRefused.store(true, std::memory_order_relaxed);
  return nullptr;
}

void* allocate(std::size_t size) noexcept {
  if (size > dorvil_fuzz::kLargestAllocation) return refuse();
  if (budgetActive.load(std::memory_order_relaxed)) {
    const std::size_t left = budgetLeft.load(std::memory_order_relaxed);
    if (size > left) return refuse();
    budgetLeft.store(left - size, std::memory_order_relaxed);
  }
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
  void* block = allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) {
  return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

namespace dorvil_fuzz {

AllocationBudget::AllocationBudget(std::size_t bytes) {
  budgetLeft.store(bytes, std::memory_order_relaxed);
  budgetRefused.store(false, std::memory_order_relaxed);
  budgetActive.store(true, std::memory_order_relaxed);
}

bool AllocationBudget::refusedLastTime() {
  return budgetRefused.load(std::memory_order_relaxed);
}

AllocationBudget::~AllocationBudget() {
  budgetActive.store(false, std::memory_order_relaxed);
}

CappedSink::int_type CappedSink::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (written_ >= capacity_) return traits_type::eof();
  ++written_;
  if (kept_ != nullptr) kept_->push_back(traits_type::to_char_type(c));
  return c;
}

std::streamsize CappedSink::xsputn(const char_type* s, std::streamsize count) {
  const std::size_t room = capacity_ - written_;
  const std::size_t taken = static_cast<std::size_t>(count) < room ? static_cast<std::size_t>(count) : room;
  written_ += taken;
  if (kept_ != nullptr) kept_->append(s, taken);
  return static_cast<std::streamsize>(taken);
}

namespace {

std::string absolute(const std::string& base, const std::string& path) {
  return path.empty() || path[0] == '/' ? path : base + "/" + path;
}

// Rewrites the command line in place; the new texts live until the process
// ends.
void makePathsAbsolute(int* argc, char*** argv) {
  static const char* const kPathFlags[] = {"-dict=", "-artifact_prefix=", "-exact_artifact_path="};
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) fail("cannot read the current directory");
  const std::string base = here;
  bool hasArtifactPrefix = false;
  texts.emplace_back((*argv)[0]);
  for (int i = 1; i < *argc; ++i) {
    std::string argument = (*argv)[i];
    if (argument.empty() || argument[0] != '-') {
      argument = absolute(base, argument);
    } else {
      for (const char* flag : kPathFlags) {
        const std::size_t length = std::strlen(flag);
        if (argument.compare(0, length, flag) != 0) continue;
        argument = flag + absolute(base, argument.substr(length));
        if (std::strcmp(flag, "-artifact_prefix=") == 0) hasArtifactPrefix = true;
      }
    }
    texts.push_back(argument);
  }
  // Crash files go where they would have gone: the starting directory.
  if (!hasArtifactPrefix) texts.push_back("-artifact_prefix=" + base + "/");
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(texts.size());
  *argv = pointers.data();
}

}  // namespace

void enterScratchDirectory(const std::vector<std::pair<std::string, std::string>>& files, int* argc,
                           char*** argv) {
  makePathsAbsolute(argc, argv);
  static char pattern[] = "/tmp/dorvil-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) fail("cannot make a scratch directory");
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
  });
  for (const auto& [name, content] : files) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!file) fail("cannot write", name);
  }
}

const std::vector<std::pair<std::string, std::string>>& includableFiles() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      // Definitions that outlive the include.
      {"a.kiv", "@set(fromA, 'a')@push(listA, 1, 2)@macro(ma, x) {[${x}]}included\n"},
      // Includes itself until the nesting bound stops it.
      {"self.kiv", "s@include('self.kiv')"},
      // Two files that include each other.
      {"ping.kiv", "@include('pong.kiv')"},
      {"pong.kiv", "@include('ping.kiv')"},
      // An unclosed block holding @next and @last, then a cut-off reference.
      {"bad.kiv", "@if (1) {\n@next\n@last\n${"},
      // Raw text with every special character, for @includetext.
      {"raw.txt", "@if (1) { ${x} \\ } @# not a comment\r\n"},
      {"empty.txt", ""},
  };
  return files;
}

const std::vector<std::string>& sampleRecords() {
  static const std::vector<std::string> records = {
      "Artist One\xA7"
      "First Album\xA7Rock\xA7"
      "1999\xA7"
      "C:\\Music\\One\\list.m3u\xA7"
      "C:\\Music\\One\\cover.jpg\xA7"
      "Track A\xA7"
      "C:\\Music\\One\\a.mp3\xA7"
      "Track B\xA7"
      "C:\\Music\\One\\b.mp3",
      "Fish & <Chips> \"Live\"\xA7It's \xE9t\xE9\xA7 \xA7"
      "2001\xA7"
      "D:\\x\\\xA7 \xA7"
      "<b>\xA7"
      "E:\\a&b\\c.flac",
      "Empty\xA7No Tracks\xA7Jazz\xA7"
      "0\xA7 \xA7 ",
      "\xA7\xA7Only Artist\xA7\xA7",
  };
  return records;
}

void pushAlbums(KIV::Symbols& table, const std::vector<std::string>& records) {
  // Made as the export makes them: deferred hashes over the records (which
  // live for the whole process), so that making and giving back albums is
  // fuzzed too. A copy would make them at once.
  KIV::ObjectRef albums;
  if (records.empty() || table.lookupForWrite("albums", albums)) return;
  albums->reset(KIV::ObjectKind::Array);
  for (const std::string& record : records) {
    albums->array().push_back(KIV::ObjectRef::make(KIV::deferredAlbumFromRecord(record)));
  }
}

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "dorvil fuzz invariant broken: %s", what);
  if (!detail.empty()) {
    std::fputs(" [", stderr);
    for (unsigned char c : detail) {
      if (c >= 0x20 && c < 0x7F) {
        std::fputc(c, stderr);
      } else {
        std::fprintf(stderr, "\\x%02X", c);
      }
    }
    std::fputc(']', stderr);
  }
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace dorvil_fuzz
