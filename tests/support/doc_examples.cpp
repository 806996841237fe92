#include "support/doc_examples.h"

#include <cstddef>

namespace dorvil_test {

namespace {

struct Block {
  int line;          // of the opening fence
  std::string info;  // what follows the opening ``` on its line
  std::string body;  // every line between the fences, each with its line end
};

// Blanks around a fence's mark are dropped: an example marked "kiv " must
// not pass for prose and escape the check.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Fences are three backquotes at the start of a line; the body is taken
// as it stands, so blanks at the ends of its lines count.
std::vector<Block> fencedBlocks(const std::string& markdown) {
  std::vector<Block> blocks;
  Block current;
  bool inside = false;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < markdown.size()) {
    std::size_t end = markdown.find('\n', start);
    if (end == std::string::npos) end = markdown.size();
    const std::string line = markdown.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    const bool fence = line.compare(0, 3, "```") == 0;
    if (!inside && fence) {
      current = Block{lineNumber, trimmed(line.substr(3)), ""};
      inside = true;
    } else if (inside && trimmed(line) == "```") {
      blocks.push_back(current);
      inside = false;
    } else if (inside) {
      current.body += line + "\n";
    }
  }
  if (inside) blocks.push_back(current);
  return blocks;
}

std::string where(int line) {
  return "line " + std::to_string(line) + ": ";
}

}  // namespace

DocExamples extractDocExamples(const std::string& markdown) {
  DocExamples result;
  const std::vector<Block> blocks = fencedBlocks(markdown);
  Files pendingFiles;
  int pendingFilesLine = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block& block = blocks[i];
    if (block.info == "albums") {
      if (!result.albumRecords.empty())
        result.problems.push_back(where(block.line) + "a second albums block");
      result.albumRecords = recordsFromAlbumsText(block.body);
    } else if (block.info.compare(0, 5, "file ") == 0) {
      pendingFiles[block.info.substr(5)] = block.body;
      if (pendingFilesLine == 0) pendingFilesLine = block.line;
    } else if (block.info == "output" || block.info == "messages" || block.info == kMacroMessages) {
      result.problems.push_back(where(block.line) + "a block marked " + block.info +
                                " that follows no example");
    } else if (block.info == "kiv") {
      DocExample example;
      example.line = block.line;
      example.text = block.body;
      example.files.swap(pendingFiles);
      pendingFilesLine = 0;
      if (i + 1 >= blocks.size() || blocks[i + 1].info != "output") {
        result.problems.push_back(where(block.line) + "an example without an output block after it");
        continue;
      }
      example.output = blocks[++i].body;
      if (i + 1 < blocks.size() && blocks[i + 1].info == "messages") example.messages = blocks[++i].body;
      if (i + 1 < blocks.size() && blocks[i + 1].info == kMacroMessages) {
        example.withMacroMessages = true;
        example.macroMessages = blocks[++i].body;
      }
      result.examples.push_back(example);
    }
  }
  if (pendingFilesLine != 0) {
    result.problems.push_back(where(pendingFilesLine) + "a file block that no example follows");
  }
  return result;
}

}  // namespace dorvil_test
