/*
 * Tallies the problems of a scan by kind and prints them as a plain text summary. Cases come in
 * one by one through add, and write then reads the tallies without changing them. The value of a
 * ScanProblem is the index into both the tallies and the headings, so a new kind needs its heading
 * at the same position and a larger kScanProblemKinds.
 */
#include "scan_report.h"

namespace dorvil_cli {

namespace {

// The heading of each kind, in the order of ScanProblem; "%s" is the
// code page.
const char* const kHeadings[kScanProblemKinds] = {
    "files skipped, cannot be read",
    "files skipped, no audio found in them",
    "files without tags, titled after the file and grouped by folder",
    "folders skipped, cannot be read",
    "folders not entered again, reached before through a link",
    "names not read, they lead nowhere or cannot be opened",
    "names skipped: hidden, system folders or --exclude (--include-hidden walks hidden ones)",
    "video files without audio tags, not taken as music",
    "fields with characters %s cannot hold, written as '?' (--code-page=utf-8 keeps them)",
    "names that are not UTF-8, read as windows-1252",
    "covers not shown as asked: pictures that could not be taken out of tags, read, scaled or written"};

}  // namespace

// Takes no lock, so calls must not overlap between threads.
void ScanReport::add(ScanProblem kind, const std::string& what) {
  Kind& entry = kinds_[static_cast<std::size_t>(kind)];
  ++entry.count;
  // The count above rises even when the name is dropped: 25 cases keep the first 10 names, and
  // write ends them with "... and 15 more".
  if (entry.named.size() < kNamedPerKind) entry.named.push_back(what);
}

void ScanReport::write(std::FILE* stream, const std::string& folder, std::size_t albums, std::size_t tracks,
                       const char* codePage) const {
  std::fprintf(stream, "dorvil: scanned '%s': %zu album%s, %zu track%s, %zu file%s skipped", folder.c_str(),
               albums, albums == 1 ? "" : "s", tracks, tracks == 1 ? "" : "s", filesSkipped(),
               filesSkipped() == 1 ? "" : "s");
  // A folder that was not read may have held any number of files.
  const std::size_t notRead = count(ScanProblem::FolderUnreadable) + count(ScanProblem::NameUnreadable);
  if (notRead > 0)
    std::fprintf(stream, ", %zu folder%s or name%s not read", notRead, notRead == 1 ? "" : "s",
                 notRead == 1 ? "" : "s");
  // Ends the totals line, whether or not the part about folders and names was added.
  std::fputc('\n', stream);
  for (std::size_t i = 0; i < kScanProblemKinds; ++i) {
    const Kind& kind = kinds_[i];
    if (kind.count == 0) continue;
    std::fputs("dorvil: ", stream);
    // The heading is itself the format: one without "%s" ignores the code page, and a literal
    // percent sign would have to be doubled.
    std::fprintf(stream, kHeadings[i], codePage);
    std::fprintf(stream, " (%zu):\n", kind.count);
    for (const std::string& what : kind.named) std::fprintf(stream, "  %s\n", what.c_str());
    if (kind.count > kind.named.size())
      std::fprintf(stream, "  ... and %zu more\n", kind.count - kind.named.size());
  }
}

}  // namespace dorvil_cli
