// ReaderMove: where a stretch of reading took the reader, kept as data so
// that the stretch can be replayed without reading it (see Lexer::replayMove).
#pragma once

#include <cstdint>

namespace KIV {

// How a stretch of reading moved the reader from where it began: the offset
// it ends at, the lines it counted, the column it leaves (absolute when a line
// end restarted it, else as a step) and the whitespace modes after it.
struct ReaderMove {
  uint32_t endOffset = 0;
  uint32_t lineStep = 0;
  int32_t column = 0;
  bool columnRestarted = false;
  bool ignoreIndent = false;
  bool ignoreBlankLine = false;
};

}  // namespace KIV
