/*
 * Keeps pictures as files named after their content. CoverStore::keep takes the extension from the
 * first bytes and the name from a hash, returns early when such a file is there, and otherwise
 * writes a ".part" file and renames it. It does not create the folder, so prepare has to succeed
 * first.
 */
#include "cover_store.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace dorvil_cli {

namespace fs = std::filesystem;

std::string pictureExtension(const std::string& bytes) {
  const auto startsWith = [&](std::size_t at, const char* text, std::size_t length) {
    // The length test comes first, so bytes shorter than a signature simply do not match.
    return bytes.size() >= at + length && bytes.compare(at, length, text, length) == 0;
  };
  if (startsWith(0, "\xFF\xD8\xFF", 3)) return ".jpg";
  if (startsWith(0, "\x89PNG\r\n\x1A\n", 8)) return ".png";
  if (startsWith(0, "GIF87a", 6) || startsWith(0, "GIF89a", 6)) return ".gif";
  // Bytes 4 to 7 hold the RIFF chunk's size, which differs from file to file, so they are passed
  // over.
  if (startsWith(0, "RIFF", 4) && startsWith(8, "WEBP", 4)) return ".webp";
  return std::string();
}

std::string contentKey(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // Without the cast, a byte above 0x7F would be sign-extended where char is signed and give
    // another key.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool CoverStore::prepare(int& error) const {
  std::error_code failure;
  fs::create_directories(fs::path(folder_), failure);
  if (!failure && fs::is_directory(fs::path(folder_), failure)) return true;
  error = failure ? failure.value() : ENOTDIR;
  return false;
}

std::string CoverStore::pathOf(const std::string& name) const {
  return !folder_.empty() && folder_.back() == '/' ? folder_ + name : folder_ + '/' + name;
}

std::string CoverStore::keep(const std::string& bytes, int& error) const {
  error = 0;
  const std::string extension = pictureExtension(bytes);
  if (extension.empty()) return std::string();
  const std::string name = contentKey(bytes) + extension;
  const std::string path = pathOf(name);
  std::error_code failure;
  // A file that is missing or has another size falls through and is written anew.
  if (fs::file_size(fs::path(path), failure) == bytes.size() && !failure) return name;
  // Written beside under another name and then renamed, so that a page
  // never shows half a picture and an interrupted scan leaves none.
  const std::string part = path + ".part";
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (!file) {
    error = errno;
    return std::string();
  }
  // Cleared so that an old errno is not reported for a short write.
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  error = written ? 0 : (errno != 0 ? errno : EIO);
  // Buffered bytes may reach the disk only at fclose, so a full disk can show up here; an earlier
  // error is kept.
  if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error == 0) {
    fs::rename(fs::path(part), fs::path(path), failure);
    if (!failure) return name;
    error = failure.value();
  }
  fs::remove(fs::path(part), failure);
  return std::string();
}

}  // namespace dorvil_cli
