// Which picture of a folder is an album's cover, as people keep them: a
// file named folder, cover, front, album or albumart (in that order of
// preference) with the extension .jpg, .jpeg, .png or .webp (in that order),
// in any case; otherwise the largest picture of the folder, which is most
// often the front scan beside smaller ones of the back and the booklet.
//
// Pictures are the files a browser shows: .jpg, .jpeg, .png, .webp, .gif.
#pragma once

#include <cstdint>
#include <string>

namespace dorvil_cli {

// The preference of a cover's name, 0 the best; -1 for a name that is not
// a cover's.
int coverNameRank(const std::string& fileName);

// Whether the file name is a picture's, by its extension in any case.
bool isPictureName(const std::string& fileName);

// The pictures of one folder that could be its cover, gathered while the
// folder is listed.
struct FolderPictures {
  std::string named;  // the best cover by name; empty when there is none
  int namedRank = -1;
  std::string largest;  // the largest picture by bytes; empty when there is none
  std::uintmax_t largestSize = 0;

  // Takes a file of the folder into account; `size` counts only for a
  // picture. The first of equal names or sizes in listing order stays.
  void consider(const std::string& fileName, std::uintmax_t size);
};

// Lists `folder` for its pictures: for the parent of disc folders, which the
// walk does not hand over when it holds no audio. Nothing when it cannot be
// listed.
FolderPictures picturesIn(const std::string& folder);

}  // namespace dorvil_cli
