/*
 * Ranks file names as album covers and keeps, for one folder, two candidates: the picture with the
 * best cover name and the largest picture. picturesIn lists a folder, sorts what it found and
 * hands it to FolderPictures::consider, which works out rank and size side by side. Choosing
 * between the two candidates is left to the caller.
 */
#include "cover_finder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace dorvil_cli {

namespace {

// The order here and in the extensions below is the preference itself, since coverNameRank builds
// the rank from both positions.
const char* const kCoverNames[] = {"folder", "cover", "front", "album", "albumart"};
const char* const kCoverExtensions[] = {".jpg", ".jpeg", ".png", ".webp"};
const char* const kPictureExtensions[] = {".jpg", ".jpeg", ".png", ".webp", ".gif"};

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The strict comparison means a name that is nothing but the ending, such as ".jpg", does not
// match.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int coverNameRank(const std::string& fileName) {
  const std::string name = lowerAscii(fileName);
  const int extensions = static_cast<int>(std::size(kCoverExtensions));
  for (int n = 0; n < static_cast<int>(std::size(kCoverNames)); ++n) {
    for (int e = 0; e < extensions; ++e) {
      // The name weighs more than the extension: "cover.png" gives 1 * 4 + 2 = 6, behind every
      // "folder" name (0 to 3).
      if (name == std::string(kCoverNames[n]) + kCoverExtensions[e]) return n * extensions + e;
    }
  }
  return -1;
}

bool isPictureName(const std::string& fileName) {
  const std::string name = lowerAscii(fileName);
  return std::any_of(std::begin(kPictureExtensions), std::end(kPictureExtensions),
                     [&](const char* extension) { return endsWith(name, extension); });
}

void FolderPictures::consider(const std::string& fileName, std::uintmax_t size) {
  if (!isPictureName(fileName)) return;
  const int rank = coverNameRank(fileName);
  if (rank >= 0 && (namedRank < 0 || rank < namedRank)) {
    namedRank = rank;
    named = fileName;
  }
  // The empty test lets a picture of 0 bytes be the first candidate; after that only a strictly
  // larger one replaces it.
  if (largest.empty() || size > largestSize) {
    largest = fileName;
    largestSize = size;
  }
}

FolderPictures picturesIn(const std::string& folder) {
  namespace fs = std::filesystem;
  struct Found {
    std::string name;
    std::uintmax_t size;
  };
  std::vector<Found> found;
  std::error_code failure;
  fs::directory_iterator entries(fs::path(folder), failure);
  // A failure while listing ends the loop but keeps the pictures found so far.
  for (const fs::directory_iterator end; !failure && entries != end; entries.increment(failure)) {
    const std::string name = entries->path().filename().string();
    std::error_code sizeFailure;
    if (name[0] == '.' || !isPictureName(name) || !entries->is_regular_file(sizeFailure)) continue;
    const std::uintmax_t size = entries->file_size(sizeFailure);
    if (!sizeFailure) found.push_back(Found{name, size});
  }
  // In byte order, as the walk lists, so that ties go the same way.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
  FolderPictures pictures;
  for (const Found& picture : found) pictures.consider(picture.name, picture.size);
  return pictures;
}

}  // namespace dorvil_cli
