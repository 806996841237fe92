// What the fuzz targets share: an output sink of bounded size, a scratch
// directory with the files templates may include, and the fixed album list
// the render targets walk.
//
// fuzz_support.cpp also replaces the global operator new: one request above
// kLargestAllocation throws std::bad_alloc, and so does any request once an
// AllocationBudget is used up. A template can ask for absurd amounts (a 2 GB
// @repeat inside an expression, a name doubled in a loop) or build data that
// grows quadratically with the steps it may take; the library must then fail
// cleanly, and that is what the fuzzer should test, not the size of the
// machine or its patience.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "engine/values/symbols.h"

namespace dorvil_fuzz {

constexpr std::size_t kLargestAllocation = std::size_t{64} << 20;

// While one exists, the requests it sees may add up to `bytes` at most; every
// request beyond that fails with std::bad_alloc, as on a machine whose memory
// has run out. Freed memory is not given back to the budget, so it also
// bounds the work of templates that copy large values over and over.
class AllocationBudget {
 public:
  explicit AllocationBudget(std::size_t bytes);
  ~AllocationBudget();
  // Whether a request was refused while the last budget was set, even one
  // whose failure the library absorbed (a stream gone bad): where memory
  // runs out depends on how much everything allocated before, so what came
  // after is not comparable.
  static bool refusedLastTime();
  AllocationBudget(const AllocationBudget&) = delete;
  AllocationBudget& operator=(const AllocationBudget&) = delete;
};

// Counts bytes and keeps them in `kept` when given; once `capacity` bytes
// were written it refuses more, so the stream goes bad the way a full disk
// or memory would make it.
class CappedSink : public std::streambuf {
 public:
  explicit CappedSink(std::size_t capacity, std::string* kept = nullptr) : capacity_(capacity), kept_(kept) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char_type* s, std::streamsize count) override;

 private:
  std::size_t capacity_;
  std::string* kept_;
  std::size_t written_ = 0;
};

// Creates a scratch directory, writes the includable files into it and makes
// it the current directory for the rest of the process, so that templates
// include them by name. Called once from LLVMFuzzerInitialize, which runs
// before libFuzzer reads its arguments: the paths among them (corpus
// directories, inputs, -dict, -artifact_prefix, -exact_artifact_path) are
// made absolute first, so they keep naming what they named. Aborts when the
// directory cannot be made.
void enterScratchDirectory(const std::vector<std::pair<std::string, std::string>>& files, int* argc,
                           char*** argv);

// The files every render target offers to @include and @includetext.
const std::vector<std::pair<std::string, std::string>>& includableFiles();

// A few album records in the host's format: an ordinary album, one with
// HTML metacharacters and Windows paths, one without tracks, one with a
// missing field.
const std::vector<std::string>& sampleRecords();

// Appends every record to "albums" of `table`, as the export does.
void pushAlbums(KIV::Symbols& table, const std::vector<std::string>& records);

// Stops the process with a message: an invariant the target checks broke.
[[noreturn]] void fail(const char* what, const std::string& detail = std::string());

}  // namespace dorvil_fuzz
