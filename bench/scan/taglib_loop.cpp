// The floor of a scan: the audio files under a folder listed, then each
// opened with TagLib and its tags and length read as dorvil --scan reads
// them, and nothing else (no grouping, no text conversion, no output). The
// scanner's benchmark runs it beside dorvil, on one thread and on several.
// usage: taglib_loop FOLDER [THREADS]
#include <fileref.h>
#include <tpropertymap.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: taglib_loop FOLDER [THREADS]\n");
    return 2;
  }
  const unsigned threads = argc > 2 ? static_cast<unsigned>(std::max(1, std::atoi(argv[2]))) : 1;
  std::set<std::string> extensions;
  for (const TagLib::String& extension : TagLib::FileRef::defaultFileExtensions())
    extensions.insert("." + extension.to8Bit(true));
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (entry.is_regular_file() && extensions.count(entry.path().extension().string()))
      paths.push_back(entry.path().string());
  }
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> tagged{0};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
      const TagLib::FileRef file(paths[i].c_str(), true, TagLib::AudioProperties::Fast);
      if (file.isNull() || !file.audioProperties()) continue;
      const TagLib::PropertyMap properties = file.file()->properties();
      if (!properties.isEmpty() && file.audioProperties()->lengthInSeconds() >= 0) ++tagged;
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  std::printf("%zu files, %zu with tags\n", paths.size(), tagged.load());
  return 0;
}
