// The page the export writes into: pieces of every short length, single
// bytes and long pieces, across the ends of its blocks, come out as written.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "host/page_buffer.h"

namespace {

TEST(PageBuffer, KeepsEveryPieceAcrossBlocks) {
  KIV::PageBuffer page;
  std::ostream out(&page);
  std::string expected;
  std::string piece;
  // Lengths 0 to 40 in turn, each piece's bytes different from its
  // neighbours', until the page spans several blocks; now and then a single
  // byte and a piece longer than a block.
  for (std::size_t i = 0; expected.size() < (std::size_t{400} << 10); ++i) {
    piece.clear();
    for (std::size_t j = 0; j < i % 41; ++j) piece.push_back(static_cast<char>('A' + (i * 7 + j) % 61));
    if (i % 997 == 0) piece.assign((std::size_t{70} << 10) + i % 13, static_cast<char>('a' + i % 26));
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    expected += piece;
    if (i % 5 == 0) {
      out.put('|');
      expected += '|';
    }
  }
  ASSERT_TRUE(out.good());
  EXPECT_EQ(page.size(), expected.size());
  std::ostringstream file;
  ASSERT_TRUE(page.writeTo(file));
  EXPECT_TRUE(file.str() == expected);
}

}  // namespace
