// Lexes arbitrary bytes. The first byte picks how the rest is read: template
// mode, argument mode, significant tokens, the two brace-block readers, or a
// mix of all of them chosen token by token; with its high bit set, the bytes
// are read from a file, behind blanks that fill all but the last few bytes of
// the first chunk, so that reading and stepping back cross a chunk boundary. Besides the sanitizers, the
// target checks what the interpreter relies on:
// - every read either advances or has met the end of the input, so the run
//   loop and the block readers always end;
// - the line counter never goes back, and a token starts no later than the
//   line the lexer is on after it;
// - a token's text is never longer than the bytes it took (escapes shrink,
//   nothing grows, except a rebuilt block that gives escapes their backslash);
// - in argument mode a name's text is exactly the bytes just read, which is
//   what ungetToken assumes, and reading again after ungetToken gives the
//   same token.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "engine/source/buffer.h"
#include "engine/source/lexer.h"
#include "fuzz_support.h"

namespace {

using dorvil_fuzz::fail;
using KIV::Buffer;
using KIV::Lexer;
using KIV::Token;
using KIV::TokenType;

enum class Read : uint8_t { Template, Argument, Significant, ReadBlock, SkipBlock, Count };

constexpr uint8_t kFileFormBit = 0x80;
constexpr std::size_t kBytesBeforeChunkEnd = 12;

std::unique_ptr<Buffer> fileBuffer(const std::string& bytes) {
  static const std::string path = "/tmp/dorvil-fuzz-lexer-" + std::to_string(getpid());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) fail("cannot write", path);
  auto buffer = std::make_unique<Buffer>(path.c_str());
  std::remove(path.c_str());  // the buffer keeps the file open
  return buffer;
}

class Checker {
 public:
  Checker(std::string bytes, bool fromFile)
      : bytes_(std::move(bytes)),
        buffer_(fromFile ? fileBuffer(bytes_) : std::make_unique<Buffer>(bytes_.data(), bytes_.size())),
        lexer_(*buffer_) {}

  // Reads in one way until the end of the input; `choice` varies the way
  // per read when `mixed`.
  void run(Read fixed, bool mixed, uint32_t choice) {
    for (;;) {
      Read how = fixed;
      if (mixed) {
        choice = choice * 1103515245u + 12345u;
        how = static_cast<Read>((choice >> 16) % static_cast<uint32_t>(Read::Count));
      }
      if (!step(how)) return;
    }
  }

 private:
  // One read; false once the input is used up.
  bool step(Read how) {
    const uint32_t before = lexer_.offset();
    const int32_t lineBefore = lexer_.line();
    bool ended = false;
    switch (how) {
      case Read::Template:
        ended = checkToken(lexer_.getToken(), before, lineBefore, false);
        break;
      case Read::Argument:
        ended = checkToken(lexer_.getArgToken(), before, lineBefore, true);
        break;
      case Read::Significant: {
        Token token = lexer_.getSignificantToken();
        if (token.type == TokenType::Whitespace || token.type == TokenType::Comment) {
          fail("significant token is blank", token.text);
        }
        ended = checkToken(token, before, lineBefore, false);
        break;
      }
      case Read::ReadBlock: {
        std::string text;
        int32_t bodyLine = 0;
        if (!lexer_.readBraceBlock(text, bodyLine)) {
          if (text.empty() || text[0] != '{') fail("block text does not start with a brace", text);
          if (bodyLine < lineBefore || bodyLine > lexer_.line()) fail("block line out of range");
        }
        break;
      }
      case Read::SkipBlock:
        lexer_.skipBraceBlock();
        break;
      case Read::Count:
        break;
    }
    const uint32_t after = lexer_.offset();
    if (lexer_.line() < lineBefore) fail("line counter went back");
    if (after < before) fail("reader went back");
    if (after == before) {
      // Nothing taken: only the end of the input may do that.
      if (buffer_->hasMore()) fail("read took nothing before the end of the input");
      return false;
    }
    return !ended || buffer_->hasMore();
  }

  // Returns true for Eof.
  bool checkToken(const Token& token, uint32_t before, int32_t lineBefore, bool argumentMode) {
    const uint32_t after = lexer_.offset();
    if (token.line < lineBefore || token.line > lexer_.line()) fail("token line out of range", token.text);
    if (token.text.size() > after - before) fail("token text longer than its bytes", token.text);
    if (token.type == TokenType::Eof) return true;
    if (after == before) fail("token took no bytes", token.text);
    if (argumentMode && token.type == TokenType::Id && !token.text.empty() && bytes_[after - 1] != 0) {
      const std::size_t length = token.text.size();
      if (bytes_.compare(after - length, length, token.text) != 0) {
        fail("name text differs from its bytes", token.text);
      }
      const int32_t line = lexer_.line();
      lexer_.ungetToken(token);
      lexer_.setLine(token.line);
      const Token again = lexer_.getArgToken();
      if (again.type != token.type || again.text != token.text || lexer_.offset() != after) {
        fail("name read again after ungetToken differs", token.text + " / " + again.text);
      }
      if (lexer_.line() != line) fail("name read again counts lines differently", token.text);
    }
    return false;
  }

  const std::string bytes_;  // the lexed bytes, without the selector
  std::unique_ptr<Buffer> buffer_;
  Lexer lexer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const auto kinds = static_cast<uint8_t>(Read::Count);
  const bool mixed = selector % (kinds + 1) == kinds;
  const bool fromFile = (selector & kFileFormBit) != 0;
  std::string bytes;
  if (fromFile) bytes.assign(Buffer::ChunkSize - kBytesBeforeChunkEnd, ' ');
  bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
  Checker checker(std::move(bytes), fromFile);
  checker.run(static_cast<Read>(selector % (kinds + 1) % kinds), mixed, selector);
  return 0;
}
