// What a scan met besides albums, for the summary on standard error. A
// collection may hold hundreds of thousands of files, so each kind of
// problem keeps its count and the names of its first few cases only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace dorvil_cli {

enum class ScanProblem {
  Unreadable,         // a file with an audio extension that could not be read
  NoAudio,            // a file the tag library opened but found no audio in
  NoTags,             // kept, named after its folder and file
  FolderUnreadable,   // a folder that could not be listed
  FolderVisited,      // a folder reached again through a link: not entered
  NameUnreadable,     // a name that leads nowhere or cannot be opened
  Skipped,            // hidden, system or excluded: not walked
  VideoWithoutTags,   // a video container without audio tags: not music
  CharacterReplaced,  // a field with characters the code page cannot hold
  NameNotUtf8,        // a file or folder name in another code page
  CoverNotKept        // a cover that could not be taken out, scaled or written
};
constexpr std::size_t kScanProblemKinds = 11;

class ScanReport {
 public:
  // How many cases of each kind are named; the rest are counted.
  static constexpr std::size_t kNamedPerKind = 10;

  // `what` names the case: a path, with the field or the reason after it.
  void add(ScanProblem kind, const std::string& what);
  std::size_t count(ScanProblem kind) const { return kinds_[static_cast<std::size_t>(kind)].count; }
  std::size_t filesSkipped() const {
    return count(ScanProblem::Unreadable) + count(ScanProblem::NoAudio) +
           count(ScanProblem::VideoWithoutTags);
  }

  // The summary: a first line with the totals, then one heading per kind
  // that occurred and its named cases, indented.
  void write(std::FILE* stream, const std::string& folder, std::size_t albums, std::size_t tracks,
             const char* codePage) const;

 private:
  struct Kind {
    std::size_t count = 0;
    std::vector<std::string> named;
  };
  Kind kinds_[kScanProblemKinds];
};

}  // namespace dorvil_cli
