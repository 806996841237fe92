// Album export throughput: generates a collection of N albums of 12 tracks,
// hands it to the shared library through its exports exactly as the host
// does, renders examples/album-list.html.kiv over it once, and prints albums
// per second, output megabytes per second and the process's peak memory.
// Times are given by wall clock and by processor time, which is steadier on a
// busy machine.
//
// Usage: render_bench [albums [examples-directory]]   (default 1000, and the
// examples directory of the source tree this program was built from)
//
// The page includes footer.kiv by a relative path, so the render runs with
// the examples directory as the current directory; the output goes to a
// scratch file in the system's temporary directory, removed afterwards.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "dorvil.h"

#ifndef DORVIL_EXAMPLES_DIR
#define DORVIL_EXAMPLES_DIR "examples"
#endif

namespace {

constexpr int kTracksPerAlbum = 12;
const char kSeparator = '\xA7';

int messageCount = 0;

void countMessage(const char* message) {
  // One line per message is enough to see what went wrong; a clean page has
  // none.
  if (++messageCount <= 5) std::fprintf(stderr, "message: %s\n", message);
}

// Album i, with the mix of plain letters, HTML metacharacters and Latin-1
// letters (single bytes, as the host sends them) that real collections have.
std::string albumRecord(long i) {
  static const char* const kArtists[] = {"Salt & Pepper Orchestra",
                                         "L\xE9"
                                         "a Marchetti",
                                         "The Quiet Harbours", "J\xF6rg \xC5kesson",
                                         "Kettle <Drum> Collective"};
  static const char* const kGenres[] = {"Jazz", "Chanson", " ", "Folk", "Rock"};
  const std::string number = std::to_string(i);
  const std::string artist = kArtists[i % 5];
  const std::string album = "Album " + number + (i % 3 == 0 ? " \"Live\"" : "");
  const std::string folder = "C:\\Music\\" + artist + "\\Album " + number;
  std::string record = artist;
  for (const std::string& field : {album, std::string(kGenres[i % 5]), std::to_string(1960 + i % 60),
                                   folder + "\\Album " + number + ".m3u", folder + "\\folder.jpg"}) {
    record += kSeparator;
    record += field;
  }
  for (int t = 1; t <= kTracksPerAlbum; ++t) {
    const std::string title =
        "Track " + std::to_string(t) + (t % 4 == 0 ? " & Caf\xE9" : " of album " + number);
    record += kSeparator;
    record += title;
    record += kSeparator;
    record += folder + "\\" + (t < 10 ? "0" : "") + std::to_string(t) + " - " + title + ".mp3";
  }
  return record;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

long fileSize(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  const long albums = argc > 1 ? std::atol(argv[1]) : 1000;
  const char* examples = argc > 2 ? argv[2] : DORVIL_EXAMPLES_DIR;
  if (albums < 1) {
    std::fprintf(stderr, "usage: render_bench [albums [examples-directory]]\n");
    return 2;
  }
  if (chdir(examples) != 0) {
    std::perror(examples);
    return 2;
  }
  const char* temporary = std::getenv("TMPDIR");
  std::string output = std::string(temporary && *temporary ? temporary : "/tmp") + "/render_bench-XXXXXX";
  const int descriptor = mkstemp(output.data());
  if (descriptor < 0) {
    std::perror("mkstemp");
    return 2;
  }
  close(descriptor);

  setCommentCallBackFunc(countMessage);
  clearAlbums();
  const double baseline = peakMegabytes();
  const auto addStart = std::chrono::steady_clock::now();
  for (long i = 0; i < albums; ++i) addAlbum(albumRecord(i).c_str());
  const double addSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - addStart).count();
  const double afterAdding = peakMegabytes();

  const std::clock_t cpuStart = std::clock();
  const auto start = std::chrono::steady_clock::now();
  processTemplate("album-list.html.kiv", output.c_str());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  const double peak = peakMegabytes();

  const long bytes = fileSize(output);
  std::remove(output.c_str());
  clearAlbums();
  if (bytes <= 0) {
    std::fprintf(stderr, "render_bench: nothing was rendered (is %s the examples directory?)\n", examples);
    return 1;
  }
  const double megabytes = static_cast<double>(bytes) / 1e6;
  std::printf("albums: %ld (%d tracks each), output %.2f MB, messages %d\n", albums, kTracksPerAlbum,
              megabytes, messageCount);
  std::printf("addAlbum: %.3f s\n", addSeconds);
  std::printf("render:   %.3f s wall, %.3f s cpu\n", wall, cpu);
  std::printf("rate:     %.0f albums/s, %.2f MB/s (wall); %.0f albums/s, %.2f MB/s (cpu)\n", albums / wall,
              megabytes / wall, albums / cpu, megabytes / cpu);
  std::printf("peak rss: %.1f MB (%.1f MB at start, %.1f MB with the album list)\n", peak, baseline,
              afterAdding);
  return messageCount == 0 ? 0 : 1;
}
