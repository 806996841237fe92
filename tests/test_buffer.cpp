// Buffer: both forms deliver every byte exactly once in order, hasMore is an
// exact end-of-input test across chunk boundaries, and unget/seek move only
// where they may.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/source/buffer.h"

namespace {

using KIV::Buffer;

enum class Form { File, Memory };

const char* formName(Form form) {
  return form == Form::File ? "file" : "memory";
}

// Bytes that include CR LF pairs, lone CRs and zero bytes, so that nothing is
// translated or dropped on the way through.
std::string sampleBytes(std::size_t size) {
  static const std::string pattern("ab\r\ncd\0e\rf\n\n\xA7\xFF", 15);
  std::string bytes;
  bytes.reserve(size);
  for (std::size_t i = 0; i < size; ++i) bytes += pattern[(i * 7 + i / 15) % pattern.size()];
  return bytes;
}

class BufferTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& path : paths_) std::remove(path.c_str());
  }

  std::string writeFile(const std::string& bytes) {
    // Named by process too: tests run in parallel as separate processes.
    std::string path = ::testing::TempDir() + "buffer_test_" + std::to_string(getpid()) + "_" +
                       std::to_string(paths_.size()) + ".kiv";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    paths_.push_back(path);
    return path;
  }

  std::unique_ptr<Buffer> open(Form form, const std::string& bytes) {
    if (form == Form::Memory) return std::make_unique<Buffer>(bytes.data(), bytes.size());
    return std::make_unique<Buffer>(writeFile(bytes).c_str());
  }

 private:
  std::vector<std::string> paths_;
};

const Form kForms[] = {Form::File, Form::Memory};
const std::size_t kSizes[] = {0, 1, 4095, 4096, 4097, 8192, 8193};

TEST_F(BufferTest, DeliversEveryByteAndEndsExactlyAfterTheLast) {
  for (Form form : kForms) {
    for (std::size_t size : kSizes) {
      SCOPED_TRACE(std::string(formName(form)) + " of " + std::to_string(size) + " bytes");
      const std::string bytes = sampleBytes(size);
      auto buffer = open(form, bytes);
      std::string read;
      for (std::size_t i = 0; i < size; ++i) {
        ASSERT_TRUE(buffer->hasMore()) << "ended early at " << i;
        ASSERT_EQ(buffer->offset(), i);
        read += buffer->get();
      }
      EXPECT_FALSE(buffer->hasMore());
      EXPECT_EQ(read, bytes);
      // Reading on while exhausted gives the byte 0 and does not move.
      EXPECT_EQ(buffer->get(), '\0');
      EXPECT_EQ(buffer->offset(), size);
      EXPECT_FALSE(buffer->hasMore());
    }
  }
}

TEST_F(BufferTest, MissingFileIsExhaustedFromTheStart) {
  Buffer buffer((::testing::TempDir() + "no_such_dir/no_such_file.kiv").c_str());
  EXPECT_FALSE(buffer.hasMore());
  EXPECT_TRUE(buffer.unget());
  EXPECT_TRUE(buffer.seek(0));
  EXPECT_EQ(buffer.get(), '\0');
  EXPECT_EQ(buffer.offset(), 0u);
}

TEST_F(BufferTest, UngetStepsBackOneByteButNotBeforeTheStart) {
  for (Form form : kForms) {
    for (std::size_t size : {1u, 4096u, 4097u}) {
      SCOPED_TRACE(std::string(formName(form)) + " of " + std::to_string(size) + " bytes");
      const std::string bytes = sampleBytes(size);
      auto buffer = open(form, bytes);
      EXPECT_TRUE(buffer->unget());
      EXPECT_EQ(buffer->offset(), 0u);

      const char first = buffer->get();
      EXPECT_FALSE(buffer->unget());
      EXPECT_EQ(buffer->get(), first);

      ASSERT_FALSE(buffer->seek(static_cast<uint32_t>(size - 1)));
      const char last = buffer->get();
      EXPECT_FALSE(buffer->hasMore());
      // After the end, one unget brings the last byte back exactly once.
      EXPECT_FALSE(buffer->unget());
      EXPECT_TRUE(buffer->hasMore());
      EXPECT_EQ(buffer->get(), last);
      EXPECT_FALSE(buffer->hasMore());
    }
  }
}

TEST_F(BufferTest, SeekReachesAnyOffsetBelowTheSizeAndNothingElse) {
  for (Form form : kForms) {
    SCOPED_TRACE(formName(form));
    const std::string bytes = sampleBytes(12000);
    auto buffer = open(form, bytes);

    // Forward past what has been read: the chunks between are read on the way.
    ASSERT_FALSE(buffer->seek(8192));
    EXPECT_EQ(buffer->get(), bytes[8192]);
    ASSERT_FALSE(buffer->seek(4095));
    EXPECT_EQ(buffer->get(), bytes[4095]);
    EXPECT_EQ(buffer->get(), bytes[4096]);

    // A failed seek changes nothing, hasMore included, before the end...
    EXPECT_TRUE(buffer->seek(12000));
    EXPECT_TRUE(buffer->seek(UINT32_MAX));
    EXPECT_EQ(buffer->offset(), 4097u);
    EXPECT_TRUE(buffer->hasMore());
    EXPECT_EQ(buffer->get(), bytes[4097]);

    // ...and after it.
    while (buffer->hasMore()) buffer->get();
    EXPECT_TRUE(buffer->seek(12000));
    EXPECT_FALSE(buffer->hasMore());
    EXPECT_EQ(buffer->offset(), 12000u);

    // A seek below the size revives an exhausted buffer.
    ASSERT_FALSE(buffer->seek(11999));
    EXPECT_TRUE(buffer->hasMore());
    EXPECT_EQ(buffer->get(), bytes[11999]);
    EXPECT_FALSE(buffer->hasMore());
    ASSERT_FALSE(buffer->seek(0));
    EXPECT_EQ(buffer->get(), bytes[0]);
  }
}

TEST_F(BufferTest, SeekToTheSizeOfAnUnreadFileFailsAndKeepsTheReaderAtTheStart) {
  const std::string bytes = sampleBytes(8193);
  Buffer buffer(writeFile(bytes).c_str());
  EXPECT_TRUE(buffer.seek(8193));
  EXPECT_TRUE(buffer.hasMore());
  EXPECT_EQ(buffer.offset(), 0u);
  std::string read;
  while (buffer.hasMore()) read += buffer.get();
  EXPECT_EQ(read, bytes);
}

TEST_F(BufferTest, LineEndsAndZeroBytesComeBackUnchanged) {
  const std::string bytes("a\r\nb\0c\r\n\0", 9);
  for (Form form : kForms) {
    SCOPED_TRACE(formName(form));
    auto buffer = open(form, bytes);
    std::string read;
    while (buffer->hasMore()) read += buffer->get();
    EXPECT_EQ(read, bytes);
  }
}

// A source that cannot seek (a pipe) has no length to size the storage from;
// it is read chunk by chunk all the same.
TEST_F(BufferTest, ReadsAPipeToItsEnd) {
#if defined(_WIN32)
  GTEST_SKIP() << "no named pipes in the file system on Windows";
#else
  const std::string path = ::testing::TempDir() + "buffer_test_fifo_" + std::to_string(getpid());
  std::remove(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const std::string bytes = sampleBytes(10000);
  std::thread writer([&] { std::ofstream(path, std::ios::binary) << bytes; });
  std::string read;
  {
    Buffer buffer(path.c_str());
    while (buffer.hasMore()) read += buffer.get();
  }
  writer.join();
  std::remove(path.c_str());
  EXPECT_EQ(read, bytes);
#endif
}

TEST_F(BufferTest, MemoryFormOwnsItsCopy) {
  std::string text = "abc";
  Buffer buffer(text.data(), text.size());
  text.assign("xyz");
  EXPECT_EQ(buffer.get(), 'a');
  EXPECT_EQ(buffer.get(), 'b');
  EXPECT_EQ(buffer.get(), 'c');
}

}  // namespace
