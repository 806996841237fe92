// The covers of the scan, in parts: which names are covers and which wins,
// the largest picture where none is named, and the store of pictures taken
// out of tags (named after their content, never outside its folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scan/cover_finder.h"
#include "scan/cover_store.h"

namespace {

namespace fs = std::filesystem;

using dorvil_cli::CoverStore;
using dorvil_cli::FolderPictures;

// A folder of its own under the system's temporary folder, removed after.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const char* name) : path_(fs::temp_directory_path() / name) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string file(const std::string& name, std::size_t size) const {
    std::ofstream(path_ / name, std::ios::binary) << std::string(size, 'x');
    return (path_ / name).string();
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jfif";
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "png";

// Names: five words, four extensions, any case; the word first, then the
// extension; anything else is no cover by name.
TEST(Covers, NamesAndTheirOrder) {
  const char* covers[] = {"folder.jpg", "Folder.JPEG", "FOLDER.png",   "folder.webp",
                          "cover.jpg",  "cover.jpeg",  "Cover.PNG",    "cover.webp",
                          "front.jpg",  "album.png",   "albumart.jpg", "AlbumArt.webp"};
  int previous = -1;
  for (const char* name : covers) {
    const int rank = dorvil_cli::coverNameRank(name);
    EXPECT_GT(rank, previous) << name;
    previous = rank;
  }
  for (const char* name :
       {"front.txt", "front.gif", "folder.jpg.bak", "myfolder.jpg", "cover", ".jpg", "back.jpg"})
    EXPECT_EQ(dorvil_cli::coverNameRank(name), -1) << name;
  EXPECT_TRUE(dorvil_cli::isPictureName("scan.GIF"));
  EXPECT_FALSE(dorvil_cli::isPictureName("notes.txt"));
  EXPECT_FALSE(dorvil_cli::isPictureName(".jpg"));
}

// A folder's pictures: the best name wins over a larger picture; without a
// name the largest wins, the first in byte order on a tie; hidden files and
// what is no picture do not count.
TEST(Covers, PicturesOfAFolder) {
  TemporaryFolder folder("dorvil_test_covers_pictures");
  folder.file("back.jpg", 10);
  folder.file("booklet.png", 30);
  folder.file("inlay.jpg", 30);
  folder.file("notes.txt", 100);
  folder.file(".hidden.jpg", 100);
  FolderPictures pictures = dorvil_cli::picturesIn(folder.path());
  EXPECT_EQ(pictures.named, "");
  EXPECT_EQ(pictures.largest, "booklet.png");
  folder.file("cover.png", 1);
  folder.file("Folder.JPG", 1);
  pictures = dorvil_cli::picturesIn(folder.path());
  EXPECT_EQ(pictures.named, "Folder.JPG");
  EXPECT_EQ(dorvil_cli::picturesIn(folder.path() + "/missing").largest, "");
}

// The store: a picture kept under a name made of its content alone, kept
// once; what is no picture is refused; a folder in the way is said.
TEST(Covers, StoreKeepsPicturesByContent) {
  EXPECT_EQ(dorvil_cli::pictureExtension(kJpeg), ".jpg");
  EXPECT_EQ(dorvil_cli::pictureExtension(kPng), ".png");
  EXPECT_EQ(dorvil_cli::pictureExtension("GIF89a..."), ".gif");
  EXPECT_EQ(dorvil_cli::pictureExtension(std::string("RIFF\0\0\0\0WEBPVP8 ", 16)), ".webp");
  EXPECT_EQ(dorvil_cli::pictureExtension("<svg onload=alert(1)>"), "");
  EXPECT_EQ(dorvil_cli::pictureExtension(""), "");

  TemporaryFolder folder("dorvil_test_covers_store");
  const CoverStore store(folder.path() + "/covers/../covers");
  int error = 0;
  ASSERT_TRUE(store.prepare(error)) << error;
  const std::string name = store.keep(kJpeg, error);
  EXPECT_EQ(name, dorvil_cli::contentKey(kJpeg) + ".jpg");
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 16u);
  const auto written = fs::last_write_time(store.pathOf(name));
  EXPECT_EQ(store.keep(kJpeg, error), name);
  EXPECT_EQ(fs::last_write_time(store.pathOf(name)), written);
  EXPECT_NE(store.keep(kPng, error), name);
  EXPECT_EQ(store.keep("plain text", error), "");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() + "/covers"), fs::directory_iterator()), 2);

  const CoverStore blocked(folder.file("a file", 1));
  EXPECT_FALSE(blocked.prepare(error));
  EXPECT_NE(error, 0);
}

}  // namespace
