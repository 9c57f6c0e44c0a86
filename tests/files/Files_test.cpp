// The companion programs' floor: how names are shown, and a set of staged files committed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/DisplayText.h"
#include "files/FileError.h"
#include "files/StagedFile.h"
#include "support/WholeRun.h"

namespace vantrix::files {
namespace {

TEST(DisplayText, OneRuleForEveryName) {
  const struct {
    std::string bytes, shown;
  } cases[] = {
      {"flight042.bin", "flight042.bin"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},                   // well-formed UTF-8 stays
      {"caf\xe9", "caf\\xe9"},                                      // Latin-1
      {"over\xc0\xaflong", "over\\xc0\\xaflong"},                   // an overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                          // a lone surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},                 // beyond U+10FFFF
      {"cut\xe2\x82", "cut\\xe2\\x82"},                             // a sequence cut short
      {"line\nend\ttab\x1b[31m", "line\\x0aend\\x09tab\\x1b[31m"},  // controls, an escape
      {"del\x7f c1\xc2\x9b", "del\\x7f c1\\xc2\\x9b"},              // DEL and a C1 control
      {std::string("nul\0byte", 8), "nul\\x00byte"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayText(c.bytes), c.shown) << c.shown;
    EXPECT_EQ(needsEscaping(c.bytes), c.bytes != c.shown) << c.shown;
  }
}

class Commit : public ::testing::Test {
 protected:
  std::string put(const std::string& name, const std::string& text) {
    dir.write(name, text);
    return dir.file(name);
  }
  std::size_t hiddenFiles() const {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      n += entry.path().filename().string().front() == '.';
    }
    return n;
  }
  vantrix::testing::ScratchDir dir;
};

TEST_F(Commit, AllFilesTakeTheirNamesTogether) {
  put("a.txt", "old a");
  StagedFile a(dir.file("a.txt")), b(dir.file("b.txt"));
  a.write("new a");
  b.write(std::string(5 << 20, 'b'));  // more than one buffer
  StagedFile* files[] = {&a, &b};
  commitStaged(files);
  EXPECT_EQ(dir.read("a.txt"), "new a");
  EXPECT_EQ(dir.read("b.txt").size(), std::size_t{5} << 20);
  EXPECT_EQ(hiddenFiles(), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("a.txt").c_str(), &info), 0);
  EXPECT_NE(info.st_mode & 0044, 0u);  // an ordinary file's permissions, not mkstemp's 0600
}

// A large file goes to the disk in whole blocks from aligned buffers, the part block at each
// buffer's end carried into the next: every byte must arrive once and in order, whatever the
// sizes of the pieces (odd ones, one longer than a buffer, rows through room()).
TEST_F(Commit, LargeFileArrivesWholeWhateverThePieces) {
  std::string expected;
  {
    StagedFile big(dir.file("big.bin"));
    std::size_t piece = 1;
    unsigned char next = 0;
    auto text = [&](std::size_t n) {
      std::string s(n, '\0');
      for (char& c : s) c = static_cast<char>(next = static_cast<unsigned char>(next * 31 + 7));
      expected += s;
      return s;
    };
    while (expected.size() < (std::size_t{40} << 20)) {
      big.write(text(piece));
      std::string row = text(piece % 4099);
      char* room = big.room(row.size());
      row.copy(room, row.size());
      big.wrote(row.size());
      piece = piece * 3 % 1000003 + 1;
    }
    big.write(text((std::size_t{9} << 20) + 4095));  // longer than a buffer
    big.write(text(3));                              // a part block at the end
    StagedFile* files[] = {&big};
    commitStaged(files);
  }
  const std::string written = dir.read("big.bin");
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

TEST_F(Commit, AFolderInOnePlaceReplacesNothing) {
  put("a.txt", "old a");
  std::filesystem::create_directory(dir.file("b.txt"));
  {
    StagedFile a(dir.file("a.txt")), b(dir.file("b.txt"));
    a.write("new a");
    b.write("new b");
    StagedFile* files[] = {&a, &b};
    try {
      commitStaged(files);
      FAIL() << "committed over a folder";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find("b.txt: a folder is in its place"), std::string::npos);
    }
  }
  EXPECT_EQ(dir.read("a.txt"), "old a");
  EXPECT_EQ(hiddenFiles(), 0u);  // the temporary files went with their StagedFile
}

TEST_F(Commit, AFileNeverCommittedLeavesNothing) {
  {
    StagedFile a(dir.file("a.txt"));
    a.write("half");
  }
  EXPECT_FALSE(dir.exists("a.txt"));
  EXPECT_EQ(hiddenFiles(), 0u);
}

TEST_F(Commit, AFolderThatCannotTakeFilesIsAFileError) {
  EXPECT_THROW(StagedFile(dir.file("no/such/folder/a.txt")), FileError);
}

}  // namespace
}  // namespace vantrix::files
