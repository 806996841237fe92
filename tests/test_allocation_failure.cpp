// Memory running out anywhere in an album export: the global allocation
// functions of this program are replaced by ones that fail on demand (the Nth
// allocation only, or the Nth and every later one), and a whole export is run
// once for each N. The export must return normally (nothing may reach the
// host as an exception), leave no allocation behind, and leave no state that
// changes the next export.
//
// The export runs both in-process and, when the build names the shared
// library, through its five C exports loaded with dlopen: the library's
// allocations come here too, as the program's definitions take precedence.
#include <gtest/gtest.h>
#ifdef DORVIL_LIBRARY_PATH
#include <dlfcn.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "host/album_export.h"
#include "host/host_functions.h"
#include "support/harness.h"

// ---------------------------------------------------------------------------
// Allocation with failures on demand. Plain globals: constant-initialised, so
// usable by allocations made before main.

namespace {

struct Injection {
  uint64_t allocations = 0;  // allocation requests since the last arming
  uint64_t failAt = 0;       // the request that fails first; 0: none
  bool persistent = false;   // every request after failAt fails too
  bool fired = false;
  int64_t live = 0;  // blocks handed out and not yet returned, since start-up
};

Injection injection;

bool injectFailure() {
  ++injection.allocations;
  if (injection.failAt == 0 || injection.allocations < injection.failAt) return false;
  if (injection.allocations > injection.failAt && !injection.persistent) return false;
  injection.fired = true;
  return true;
}

// Null on an injected or a real failure.
void* allocate(std::size_t size, std::size_t alignment) {
  if (injectFailure()) return nullptr;
  if (size == 0) size = 1;
  void* block = nullptr;
#if defined(_WIN32)
  // Every aligned request takes the aligned heap: its blocks come back
  // through the aligned deletes, which free them with _aligned_free.
  if (alignment == 0) {
    block = std::malloc(size);
  } else {
    block = _aligned_malloc(size, alignment);
  }
#else
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size);
  } else if (posix_memalign(&block, alignment, size) != 0) {
    block = nullptr;
  }
#endif
  if (block) ++injection.live;
  return block;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  if (void* block = allocate(size, alignment)) return block;
  throw std::bad_alloc();
}

void deallocate(void* block) noexcept {
  if (!block) return;
  --injection.live;
  std::free(block);
}

// Blocks of extended alignment; Windows has a heap function of its own for
// them and for freeing them.
void deallocateAligned(void* block) noexcept {
#if defined(_WIN32)
  if (!block) return;
  --injection.live;
  _aligned_free(block);
#else
  deallocate(block);
#endif
}

}  // namespace

void* operator new(std::size_t size) {
  return allocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
  return allocateOrThrow(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept {
  deallocate(block);
}
void operator delete[](void* block) noexcept {
  deallocate(block);
}
void operator delete(void* block, std::size_t) noexcept {
  deallocate(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  deallocate(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  deallocate(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  deallocate(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  deallocateAligned(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  deallocateAligned(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  deallocateAligned(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  deallocateAligned(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  deallocateAligned(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  deallocateAligned(block);
}

namespace {

// ---------------------------------------------------------------------------
// The host side. Its callbacks store what they see in fixed storage: a real
// host's C callbacks do not throw, and allocations of the host must not be
// counted as the library's.

constexpr int kMaxCalls = 64;
constexpr std::size_t kMessageBytes = 600;

struct HostCalls {
  char messages[kMaxCalls][kMessageBytes];
  int messageCount;
  std::array<int32_t, 3> progress[kMaxCalls];
  int progressCount;
};

HostCalls calls;

void onComment(const char* message) {
  if (calls.messageCount < kMaxCalls) {
    std::strncpy(calls.messages[calls.messageCount], message, kMessageBytes - 1);
    calls.messages[calls.messageCount][kMessageBytes - 1] = '\0';
  }
  ++calls.messageCount;
}

void onProgress(int32_t kind, int32_t first, int32_t second) {
  if (calls.progressCount < kMaxCalls) calls.progress[calls.progressCount] = {kind, first, second};
  ++calls.progressCount;
}

// The five exports, either the library's own (through dlopen) or the
// in-process export over the same code.
struct Exports {
  void (*addAlbum)(const char*);
  void (*clearAlbums)();
  void (*setProgressCallBackFunc)(KIV::ProgressCallBackFunc);
  void (*setCommentCallBackFunc)(KIV::CommentCallBackFunc);
  void (*processTemplate)(const char*, const char*);
};

const Exports kInProcess = {
    [](const char* record) { KIV::albumList().emplace_back(record); },
    [] { KIV::albumList().clear(); },
    [](KIV::ProgressCallBackFunc callback) { KIV::progressSlot() = callback; },
    [](KIV::CommentCallBackFunc callback) { KIV::commentSlot() = callback; },
    KIV::exportAlbums,
};

struct Outcome {
  std::string output;
  bool outputExists = false;
  std::vector<std::string> messages;
  std::vector<std::array<int32_t, 3>> progress;
  bool threw = false;
  bool fired = false;
  uint64_t allocations = 0;
  int64_t leaked = 0;
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.output == b.output && a.messages == b.messages && a.progress == b.progress;
}

// A scratch directory with the template, the file it includes and the file
// it copies, all named by absolute path so the render needs no working
// directory of its own.
class Fixture {
 public:
  Fixture(const Exports& exports, const std::string& templateText, const std::vector<std::string>& records)
      : exports_(exports) {
    std::string text = templateText;
    replaceAll(text, "DIR", scratch_.path());
    scratch_.write("part.kiv",
                   "@foreach y (${albums}) {(${y.year})}@includetext('" + scratch_.path() + "/raw.txt')");
    scratch_.write("raw.txt", "raw ${not expanded}\n");
    templatePath_ = scratch_.write("template.kiv", text);
    outputPath_ = scratch_.path() + "/output.txt";
    exports_.clearAlbums();
    for (const std::string& record : records) exports_.addAlbum(record.c_str());
    exports_.setCommentCallBackFunc(onComment);
    exports_.setProgressCallBackFunc(onProgress);
  }
  ~Fixture() {
    exports_.setCommentCallBackFunc(nullptr);
    exports_.setProgressCallBackFunc(nullptr);
    exports_.clearAlbums();
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  // One whole export; `failAt` 0 runs it without failures.
  Outcome run(uint64_t failAt, bool persistent) {
    std::remove(outputPath_.c_str());
    calls.messageCount = 0;
    calls.progressCount = 0;
    Outcome outcome;
    const int64_t liveBefore = injection.live;
    injection.allocations = 0;
    injection.fired = false;
    injection.persistent = persistent;
    injection.failAt = failAt;
    try {
      exports_.processTemplate(templatePath_.c_str(), outputPath_.c_str());
    } catch (...) {
      outcome.threw = true;
    }
    injection.failAt = 0;
    outcome.allocations = injection.allocations;
    outcome.fired = injection.fired;
    outcome.leaked = injection.live - liveBefore;
    outcome.outputExists = std::ifstream(outputPath_).is_open();
    outcome.output = dorvil_test::readFile(outputPath_);
    for (int i = 0; i < calls.messageCount && i < kMaxCalls; ++i)
      outcome.messages.push_back(calls.messages[i]);
    outcome.progress.assign(calls.progress, calls.progress + std::min(calls.progressCount, kMaxCalls));
    return outcome;
  }

 private:
  static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }

  const Exports& exports_;
  dorvil_test::ScratchDirectory scratch_;
  std::string templatePath_;
  std::string outputPath_;
};

enum class Failures { OneOnly, FromThereOn };

const char kCutShort[] = "KIV : Parsing [Error: output incomplete, memory exhausted]";

bool isPrefix(const std::string& start, const std::string& text) {
  return text.compare(0, start.size(), start) == 0;
}

// Runs the export failing at every allocation of a whole export, or at a
// sample of at most `maximumRuns` of them, and checks each run: no exception,
// the failure was met, nothing left allocated, a page reported as cut short
// holds what was rendered before the cut, and an export without failures
// right after gives exactly the first result again. Returns how many pages
// were cut short.
//
// With `mustBeTold`, a failure that changed the page must also have changed
// what the host was told, unless the output file could not be created at all.
// (Failures that templates cannot see are silent by design: inside a macro
// body, whose messages are dropped, or while a computed name is worked out.)
int sweep(const Exports& exports, const std::string& templateText, const std::vector<std::string>& records,
          uint64_t maximumRuns, Failures failures, bool mustBeTold = false) {
  Fixture fixture(exports, templateText, records);
  fixture.run(0, false);  // first-use statics of the library and the C++ runtime
  const Outcome expected = fixture.run(0, false);
  EXPECT_FALSE(expected.threw);
  EXPECT_EQ(expected.leaked, 0);
  EXPECT_FALSE(expected.output.empty());
  if (expected.allocations == 0) {
    ADD_FAILURE() << "the export's allocations do not come here";
    return 0;
  }

  const uint64_t total = expected.allocations;
  const uint64_t step = std::max<uint64_t>(1, total / maximumRuns);
  std::vector<std::string> faults;
  int cutShort = 0;
  for (uint64_t failAt = 1; failAt <= total; failAt += step) {
    const Outcome failed = fixture.run(failAt, failures == Failures::FromThereOn);
    const Outcome again = fixture.run(0, false);
    std::string fault;
    if (failed.threw) fault += " an exception left the export;";
    if (!failed.fired) fault += " the failure was never met;";
    if (failed.leaked != 0) fault += " " + std::to_string(failed.leaked) + " blocks left allocated;";
    if (std::find(failed.messages.begin(), failed.messages.end(), kCutShort) != failed.messages.end()) {
      ++cutShort;
      if (!isPrefix(failed.output, expected.output)) fault += " the cut page lost what came before the cut;";
    }
    if (mustBeTold && failed.outputExists && failed.output != expected.output &&
        failed.messages == expected.messages) {
      fault += " the page changed and the host was not told;";
    }
    if (!(again == expected)) fault += " the next export differs;";
    if (again.leaked != 0) fault += " the next export leaks;";
    if (!fault.empty() && faults.size() < 10)
      faults.push_back("allocation " + std::to_string(failAt) + ":" + fault);
  }
  EXPECT_TRUE(faults.empty()) << "of " << total << " allocations:\n" << ::testing::PrintToString(faults);
  return cutShort;
}

// Exercises loops, macros, an include and an include of raw text, the host
// functions, compound names with computed indexes, values that hold
// themselves, and messages (a stray @else and a function reporting an error).
const char kFullTemplate[] =
    "@macro(row, a, n) {<li>${n}: @htmlescape(${a.artist}) - @xmlescape(${a.album})</li>\n}"
    "@set(count, 0)"
    "@foreach a (${albums}) {@row(${a}, ${count})@set(count, ${count} + 1)"
    "@foreach t (${a.tracks}) {  @filename(${t.trackpath}) [@filepath(${t.trackpath})] "
    "@replace(${t.title}, 'o', '0')\n}}"
    "@include('DIR/part.kiv')\n"
    "${albums[1].tracks[0].title} ${albums[${count} - 1].artist}\n"
    "@set(h.k, 'v')@set(h.self, ${h})@set(h.self, ${h})@keys(ks, ${h})${ks[0]} @size(${h.self.self})\n"
    "@set(i, 0)@while (${i} < 3) {@push(list, ${i})@set(i, ${i} + 1)}@pop(last, list)"
    "@if (@size(${list}) == 1) {one}@elsif (@compare(${last}, '2') == 0) {two}@else {none}\n"
    "@progress(1, 2)\n"
    "@else\n"
    "@uc('done') @length(${albums})\n";

const std::vector<std::string> kAlbums = {
    dorvil_test::record({"Artist & Co", "Caf\xE9", "Rock", "1999", "C:\\pl.m3u", "C:\\c.jpg", "Song one",
                         "C:\\Music\\a\\one.mp3", "Song two", "C:\\Music\\a\\two.mp3"}),
    dorvil_test::record({"Second", " ", "Jazz", "2001", " ", " ", "Solo", "D:\\b\\solo.mp3"}),
    dorvil_test::record({"<Third>", "Live", "Folk"}),
};

// A smaller export, swept at every single allocation.
const char kSmallTemplate[] =
    "@macro(m, x) {[${x}]}@foreach a (${albums}) {@m(${a.artist})@htmlescape(${a.album})}@else\n";

// Not on Windows (the build names no library there): a DLL carries its own
// runtime, so its allocations never reach this program's operator new, and
// no failure could be injected into them.
Exports libraryExports() {
#ifdef DORVIL_LIBRARY_PATH
  // Kept loaded for the life of the process.
  static void* library = dlopen(DORVIL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!library) return {};
  Exports exports;
  exports.addAlbum = reinterpret_cast<void (*)(const char*)>(dlsym(library, "addAlbum"));
  exports.clearAlbums = reinterpret_cast<void (*)()>(dlsym(library, "clearAlbums"));
  exports.setProgressCallBackFunc =
      reinterpret_cast<void (*)(KIV::ProgressCallBackFunc)>(dlsym(library, "setProgressCallBackFunc"));
  exports.setCommentCallBackFunc =
      reinterpret_cast<void (*)(KIV::CommentCallBackFunc)>(dlsym(library, "setCommentCallBackFunc"));
  exports.processTemplate =
      reinterpret_cast<void (*)(const char*, const char*)>(dlsym(library, "processTemplate"));
  return exports;
#else
  return {};
#endif
}

}  // namespace

// The page grows in steps; when a step fails, the page written is what was
// rendered until then, and the host hears of the cut.
TEST(AllocationFailure, EveryAllocationOfASmallExport) {
  EXPECT_GT(sweep(kInProcess, kSmallTemplate, kAlbums, UINT64_MAX, Failures::OneOnly, true), 0);
}

TEST(AllocationFailure, AllocationsAcrossAFullExport) {
  sweep(kInProcess, kFullTemplate, kAlbums, 1500, Failures::OneOnly);
}

// A refusal of the nesting bound met while an index is worked out waits to
// be reported by the statement that asked for the name; a failure before it
// is picked up must not leave it to the next export.
TEST(AllocationFailure, NameRefusalInterruptedByAFailure) {
  sweep(kInProcess,
        "@set(a[0].averyverylongmembername, 'x')"
        "@macro(m) {${a[i+0].averyverylongmembername}@m()}@m()",
        {}, UINT64_MAX, Failures::OneOnly);
}

// From the Nth allocation on, memory stays exhausted: also the handlers that
// report the failure cannot allocate.
TEST(AllocationFailure, MemoryThatStaysExhausted) {
  sweep(kInProcess, kFullTemplate, kAlbums, 600, Failures::FromThereOn);
}

TEST(AllocationFailure, ThroughTheCExports) {
  static const Exports exports = libraryExports();
  if (!exports.processTemplate || !exports.addAlbum || !exports.clearAlbums ||
      !exports.setCommentCallBackFunc || !exports.setProgressCallBackFunc) {
    GTEST_SKIP() << "the shared library is not available to this build";
  }
  sweep(exports, kFullTemplate, kAlbums, 600, Failures::OneOnly);
  sweep(exports, kFullTemplate, kAlbums, 300, Failures::FromThereOn);
}
