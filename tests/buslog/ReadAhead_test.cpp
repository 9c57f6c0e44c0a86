// The helper thread that reads ahead: used for regular files only, and the words, the skips and
// the end of the recording are those of reading on the main thread, whatever the block size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "buslog/BusLogReader.h"

namespace vantrix::testing {
namespace {

using Reading = BusLogReader::Reading;

// A temporary file holding `bytes`, positioned at its start.
class TempRecording {
 public:
  explicit TempRecording(const std::vector<std::uint8_t>& bytes) : file_(std::tmpfile()) {
    if (file_ == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
      throw std::runtime_error("cannot write a temporary recording");
    std::rewind(file_);
  }
  ~TempRecording() { std::fclose(file_); }
  TempRecording(const TempRecording&) = delete;
  TempRecording& operator=(const TempRecording&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

TEST(ReadAhead, OnlyRegularFilesOfMoreThanABlockWithBlocksOfAPageOrMoreAreReadAhead) {
  const std::vector<std::uint8_t> bytes(10000, 0x5A);
  TempRecording file(bytes);
  // 10000 bytes are one default block: read at once, with nothing to overlap.
  EXPECT_FALSE(BusLogReader(file.get()).readingAhead());
  EXPECT_TRUE(BusLogReader(file.get(), 2048).readingAhead());
  EXPECT_TRUE(BusLogReader(file.get(), 4999).readingAhead());
  EXPECT_FALSE(BusLogReader(file.get(), 5000).readingAhead());
  EXPECT_FALSE(BusLogReader(file.get(), 2047).readingAhead());
  EXPECT_FALSE(
      BusLogReader(file.get(), BusLogReader::kDefaultBlockWords, Reading::OnThisThread).readingAhead());

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::FILE* pipeEnd = ::fdopen(ends[0], "rb");
  ASSERT_NE(pipeEnd, nullptr);
  EXPECT_FALSE(BusLogReader(pipeEnd).readingAhead());
  std::fclose(pipeEnd);
  ::close(ends[1]);

  BusLogReader stopped(file.get());
  stopped.stopReading();
  EXPECT_FALSE(stopped.readingAhead());
}

// Reading ahead stopped in the middle of a run (as the run on several cores does past its start):
// the words after it, inside the block at hand and beyond, are those of the file.
TEST(ReadAhead, StoppedPartWayTheWordsReadAfterAreTheFilesWords) {
  std::vector<std::uint8_t> bytes(3 * 8192 + 100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  TempRecording file(bytes);
  for (const std::int64_t stopAt : {1, 2047, 2048, 5000, 12000}) {
    std::rewind(file.get());
    BusLogReader reader(file.get(), 2048);
    ASSERT_TRUE(reader.readingAhead());
    StoredWord w;
    std::int64_t n = 0;
    while (n < stopAt && reader.readWord(w)) ++n;
    reader.stopReading();
    EXPECT_FALSE(reader.readingAhead());
    while (reader.readWord(w)) {
      const auto at = static_cast<std::size_t>(2 * n);
      ASSERT_EQ(w, (StoredWord{bytes[at], bytes[at + 1]})) << "word " << n + 1 << ", stopped at " << stopAt;
      ++n;
    }
    EXPECT_EQ(n, static_cast<std::int64_t>(bytes.size() / 2)) << stopAt;
  }
}

// Reads the recording of `words` words to its end with skips of random length (some of them past
// whole blocks; none in the last 10000 words): every word read, with the word number it had, and
// the number at which the end was met.
std::vector<std::int64_t> walk(std::FILE* file, std::int64_t words, std::size_t blockWords, Reading reading,
                               std::uint32_t seed) {
  std::rewind(file);
  BusLogReader reader(file, blockWords, reading);
  std::mt19937 random(seed);
  std::vector<std::int64_t> seen;
  StoredWord w;
  for (;;) {
    const auto r = static_cast<std::uint32_t>(random());
    if (r % 8 == 0 && reader.irec() + 10000 < words) reader.skipWords(r % 9000);
    if (!reader.readWord(w)) break;
    seen.push_back(reader.irec() * 65536 + w.b1 * 256 + w.b2);
  }
  seen.push_back(-reader.irec());
  EXPECT_FALSE(reader.readWord(w));  // the end stays the end
  EXPECT_FALSE(reader.readFailure().has_value());
  return seen;
}

TEST(ReadAhead, SameWordsSkipsAndEndAsOnTheMainThread) {
  // Five blocks of 1 MiB and an odd byte more, random bytes.
  std::vector<std::uint8_t> bytes(5 * (1 << 20) + 12345);
  std::mt19937 random(7);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  TempRecording file(bytes);
  const auto words = static_cast<std::int64_t>((bytes.size() + 1) / 2);
  for (const std::size_t blockWords :
       {std::size_t{2048}, std::size_t{3001}, BusLogReader::kDefaultBlockWords}) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE("block of " + std::to_string(blockWords) + " words, seed " + std::to_string(seed));
      const auto ahead = walk(file.get(), words, blockWords, Reading::Ahead, seed);
      const auto here = walk(file.get(), words, blockWords, Reading::OnThisThread, seed);
      ASSERT_EQ(ahead.size(), here.size());
      EXPECT_TRUE(ahead == here);
      // The last word read is the odd byte, its second byte 0; the end is met at the word after.
      ASSERT_GE(ahead.size(), 2u);
      EXPECT_EQ(ahead[ahead.size() - 2], words * 65536 + bytes.back() * 256);
      EXPECT_EQ(ahead.back(), -(words + 1));
    }
  }
}

// With the ring full, the helper thread first watches for a buffer to come back, then sleeps; a
// reader dropped in either state stops it (a lost stop would hang here), and a reader that goes
// on after either gets the same words.
TEST(ReadAhead, StopsAndGoesOnWhetherTheHelperWatchesOrSleeps) {
  std::vector<std::uint8_t> bytes(40 * 4096);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 4096);
  TempRecording file(bytes);
  for (const auto pause : {std::chrono::milliseconds(0), std::chrono::milliseconds(20)}) {
    SCOPED_TRACE("pause of " + std::to_string(pause.count()) + " ms");
    {
      std::rewind(file.get());
      BusLogReader dropped(file.get(), 2048);
      StoredWord w;
      ASSERT_TRUE(dropped.readWord(w));
      std::this_thread::sleep_for(pause);
    }
    std::rewind(file.get());
    BusLogReader reader(file.get(), 2048);
    ASSERT_TRUE(reader.readingAhead());
    StoredWord w;
    ASSERT_TRUE(reader.readWord(w));
    std::this_thread::sleep_for(pause);
    for (std::int64_t block = 1; block < 40; ++block) {
      reader.skipWords(2047);
      ASSERT_TRUE(reader.readWord(w));
      EXPECT_EQ(w.b1, block);
    }
    reader.skipWords(2047);
    EXPECT_FALSE(reader.readWord(w));
  }
}

}  // namespace
}  // namespace vantrix::testing
