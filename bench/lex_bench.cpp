// Lexer throughput: generates a template of several megabytes that mixes
// text, references, directives, comments and blocks, lexes it in template
// mode, and prints the best rate in MB/s of five rounds: for the lexer alone
// over a buffer that already holds the source, and with the buffer built from
// memory and from a file (a scratch file in the current directory). Rates are
// given by wall clock and by processor time, which is steadier on a busy
// machine.
//
// Usage: lex_bench [megabytes]   (default 16)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "engine/source/buffer.h"
#include "engine/source/lexer.h"

namespace {

std::string makeTemplate(std::size_t bytes) {
  static const char* const kPieces[] = {
      "<tr><td class=\"artist\">${album.artist}</td><td>${album.album}</td></tr>\n",
      "@foreach track (${album.tracks}) {\n",
      "    <li>@htmlescape(${track.title}) - ${track.trackpath}</li>\n",
      "}\n",
      "@# a comment line that the output never sees\n",
      "  @if (${album.year} > 1990) { <b>new</b> } @else { old }\n",
      "Plain prose with punctuation, digits 12345 and quotes 'like these'.\n",
      "\t${albums[${i}].tracks[0].title} \\@ \\$ \\{ line join \\\n",
      "@set total = ${total} + 1 @# trailing note\n",
      "@ignoreindent\n      indented text that loses its indentation\n@noignoreindent\n",
  };
  std::string text;
  text.reserve(bytes + 256);
  std::size_t i = 0;
  while (text.size() < bytes) text += kPieces[i++ % (sizeof kPieces / sizeof kPieces[0])];
  return text;
}

// Lexes the whole source; returns the number of tokens so the work cannot be
// optimised away.
std::size_t lexAll(KIV::Buffer& buffer) {
  KIV::Lexer lexer(buffer);
  std::size_t tokens = 0;
  while (lexer.getToken().type != KIV::TokenType::Eof) ++tokens;
  return tokens;
}

// Runs `run` (which returns the number of tokens read) five times and prints
// the best rates.
template <typename Run>
void measure(const char* what, double megabytes, Run run) {
  double bestWall = 1e30;
  double bestCpu = 1e30;
  std::size_t tokens = 0;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    tokens = run();
    const std::clock_t cpuEnd = std::clock();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    bestWall = std::min(bestWall, elapsed.count());
    bestCpu = std::min(bestCpu, std::max(1e-9, static_cast<double>(cpuEnd - cpuStart) / CLOCKS_PER_SEC));
  }
  std::printf("%-24s %.1f MB, %zu tokens: %.1f MB/s wall, %.1f MB/s cpu\n", what, megabytes, tokens,
              megabytes / bestWall, megabytes / bestCpu);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
  const std::string source = makeTemplate(megabytes << 20);
  const double mb = static_cast<double>(source.size()) / (1 << 20);

  KIV::Buffer held(source.data(), source.size());
  measure("lexer alone:", mb, [&] {
    held.seek(0);
    return lexAll(held);
  });

  measure("memory buffer + lexer:", mb, [&] {
    KIV::Buffer buffer(source.data(), source.size());
    return lexAll(buffer);
  });

  const char* path = "lex_bench_template.kiv";
  std::ofstream(path, std::ios::binary).write(source.data(), static_cast<std::streamsize>(source.size()));
  measure("file buffer + lexer:", mb, [&] {
    KIV::Buffer buffer(path);
    return lexAll(buffer);
  });
  std::remove(path);
  return 0;
}
