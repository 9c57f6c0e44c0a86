// Where lines go: line ends per sink, memory collection across buffer refills, failed writes.
#include "text/TextSink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "text/LineLayout.h"

namespace vantrix::testing {
namespace {

const LineLayout& twoFields() {
  static const LineLayout layout = LineLayout::parse(R"(" ", I3, F6.2)");
  return layout;
}

std::string readAll(std::FILE* f) {
  std::rewind(f);
  std::string all;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) all.append(chunk, n);
  return all;
}

TEST(TextSink, FileLinesEndWithCarriageReturnLineFeed) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    TextSink sink = TextSink::file(f, "vantrix.coo");
    writeLayout(sink, twoFields(), {1, 0.5});
    writeLayout(sink, twoFields(), {2, -0.5});
    sink.flush();
    EXPECT_EQ(sink.bytesWritten(), 24u);
  }
  // Every line, the last one included, ends with the bytes 0x0D 0x0A.
  EXPECT_EQ(readAll(f), "   1  0.50\r\n   2 -0.50\r\n");
  std::fclose(f);
}

TEST(TextSink, MemoryAndStandardOutputEndLinesWithLineFeed) {
  TextSink lf = TextSink::memory(TextSink::LineEnd::Lf);
  writeLayout(lf, twoFields(), {1, 0.5});
  EXPECT_EQ(lf.text(), "   1  0.50\n");

  TextSink crlf = TextSink::memory(TextSink::LineEnd::CrLf);
  writeLayout(crlf, twoFields(), {1, 0.5});
  EXPECT_EQ(crlf.text(), "   1  0.50\r\n");

  ::testing::internal::CaptureStdout();
  {
    TextSink console = TextSink::standardOutput();
    writeList(console, {"n=", 3});
    console.flush();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " n= 3\n");
}

// Far more text than one buffer holds: the memory sink keeps every line, in order.
TEST(TextSink, MemorySinkCollectsAcrossBufferRefills) {
  TextSink sink = TextSink::memory(TextSink::LineEnd::CrLf);
  const LineLayout layout = LineLayout::parse(R"(" ", I8, 40X, I1)");
  constexpr int kLines = 20000;  // 52 bytes each, a megabyte in all
  for (int i = 0; i < kLines; ++i) writeLayout(sink, layout, {i, i % 10});
  const std::string text = sink.text();
  ASSERT_EQ(text.size(), 52u * kLines);
  EXPECT_EQ(sink.linesWritten(), static_cast<std::uint64_t>(kLines));
  EXPECT_EQ(text.substr(0, 52), "        0" + std::string(40, ' ') + "0\r\n");
  EXPECT_EQ(text.substr(52u * 12345, 52), "    12345" + std::string(40, ' ') + "5\r\n");
  EXPECT_EQ(text.substr(text.size() - 52), "    19999" + std::string(40, ' ') + "9\r\n");
}

// A line longer than the sink's buffer gets room of its own.
TEST(TextSink, LineLongerThanTheBuffer) {
  TextSink sink = TextSink::memory(TextSink::LineEnd::Lf);
  writeList(sink, {"a"});
  const std::string wide(300000, 'x');
  writeList(sink, {std::string_view(wide), 7});
  writeList(sink, {"b"});
  EXPECT_EQ(sink.text(), " a\n " + wide + " 7\n b\n");
}

TEST(TextSink, FailedWriteNamesTheFile) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  TextSink sink = TextSink::file(full, "vantrix.vel");
  writeLayout(sink, twoFields(), {1, 0.5});
  try {
    sink.flush();
    ADD_FAILURE() << "a write to /dev/full succeeded";
  } catch (const OutputFailure& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("vantrix.vel"), std::string::npos) << what;
    EXPECT_NE(what.find(std::strerror(ENOSPC)), std::string::npos) << what;
  }
  std::fclose(full);
}

// A sink that fills its buffer hands it over on its own; that write fails just the same.
TEST(TextSink, FailedWriteWhileLinesAreStillComing) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  TextSink sink = TextSink::file(full, "test.vel");
  EXPECT_THROW(for (int i = 0; i < 100000; ++i) writeLayout(sink, twoFields(), {i % 1000, 1.0}),
               OutputFailure);
  std::fclose(full);
}

}  // namespace
}  // namespace vantrix::testing
