// Interpreter scaling: a loop over an array and a template of many @if
// statements must both render in time linear in their size, since a loop
// body is re-read from the buffer by seeking back and each @if looks ahead
// for an @else by seeking back too. Each workload is timed at three sizes,
// doubling each time (best of five rounds, processor time, which is steadier
// on a busy machine than the wall clock), and the ratio of each time to the
// previous one is printed: about 2 is linear, about 4 would be quadratic.
//
// Usage: engine_bench [elements [ifs]]   (default 100000 and 10000, the largest
// sizes; the smaller ones are a half and a quarter of them)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/parser/parser.h"
#include "engine/source/buffer.h"
#include "engine/values/symbols.h"

namespace {

struct Measurement {
  double seconds;
  std::size_t outputBytes;
  unsigned messages;
};

// Renders `text` over `symbols` five times and keeps the best processor time.
Measurement renderBest(const std::string& text, const KIV::Symbols& symbols) {
  Measurement best{1e30, 0, 0};
  for (int round = 0; round < 5; ++round) {
    KIV::Buffer buffer(text.data(), text.size());
    KIV::Parser parser(buffer, symbols);
    const std::clock_t start = std::clock();
    const std::string output = parser.run();
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (seconds < best.seconds) best = {seconds, output.size(), parser.errorCount()};
  }
  return best;
}

// One pass per element; the body writes the element and reads a member of a
// hash, like an album template's inner loop.
Measurement foreachOver(long elements) {
  KIV::Symbols symbols;
  symbols.set("album.artist", "Salt & Pepper Orchestra");
  for (long i = 0; i < elements; ++i) symbols.push("list", KIV::Object("element " + std::to_string(i)));
  return renderBest("@foreach x (${list}) {${x}/${album.artist}\n}", symbols);
}

// `count` @if statements in a row, alternating taken and skipped branches,
// each followed by the look-ahead for @elsif and @else.
Measurement ifStatements(long count) {
  KIV::Symbols symbols;
  symbols.set("v", "1");
  std::string text;
  for (long i = 0; i < count; ++i) {
    text += i % 2 ? "@if (${v} == 1) {yes}\n" : "@if (${v} == 2) {two} @elsif (${v} > 5) {big} @else {no}\n";
  }
  return renderBest(text, symbols);
}

void report(const char* what, long largest, Measurement (*measure)(long)) {
  std::printf("%s\n", what);
  double previous = 0;
  for (long size : {largest / 4, largest / 2, largest}) {
    const Measurement m = measure(size);
    std::printf("  %8ld: %8.4f s  (%zu output bytes, %u messages)", size, m.seconds, m.outputBytes,
                m.messages);
    if (previous > 0) std::printf("  ratio %.2f", m.seconds / previous);
    std::printf("\n");
    previous = m.seconds;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long elements = argc > 1 ? std::atol(argv[1]) : 100000;
  const long ifs = argc > 2 ? std::atol(argv[2]) : 10000;
  if (elements < 4 || ifs < 4) {
    std::fprintf(stderr, "usage: engine_bench [elements [ifs]]   (each at least 4)\n");
    return 2;
  }
  report("@foreach over an array of N elements:", elements, foreachOver);
  report("N @if statements:", ifs, ifStatements);
  return 0;
}
