// The covers folder beside the page: pictures taken out of tags, and the
// scaled copies of covers, kept as files the page can show.
//
// A picture from tags is named after its content (a hash of its bytes and
// the extension its first bytes call for), so that a scan again finds it
// already there and two albums with the same art share one file. File names
// are made here alone, from hexadecimal digits and a fixed extension: no
// text from a tag or a folder ever reaches a path, which stays inside the
// folder.
#pragma once

#include <cstdint>
#include <string>

namespace dorvil_cli {

// ".jpg", ".png", ".gif" or ".webp" as the bytes begin; empty for anything
// else, which a page could not show.
std::string pictureExtension(const std::string& bytes);

// 16 hexadecimal digits from the bytes (64-bit FNV-1a).
std::string contentKey(const std::string& bytes);

class CoverStore {
 public:
  explicit CoverStore(std::string folder) : folder_(std::move(folder)) {}

  // Makes the folder where it is missing; false, with `error` an errno
  // value, when it cannot be made.
  bool prepare(int& error) const;

  // The file name under which the picture is kept, written unless a file of
  // that name and size is there already; empty, with `error` (0 for bytes
  // that are no picture), when it is not kept.
  std::string keep(const std::string& bytes, int& error) const;

  // `name` inside the folder.
  std::string pathOf(const std::string& name) const;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace dorvil_cli
