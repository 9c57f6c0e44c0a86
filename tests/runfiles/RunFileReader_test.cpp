// The line readers of the three run files, as a table of whole-file cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "runfiles/LineParse.h"
#include "runfiles/RunFileReader.h"
#include "support/WholeRun.h"

namespace vantrix::runfiles {
namespace {

using vantrix::testing::ScratchDir;

// Lines as VANTRIX writes them (from the example flight), without their CR LF.
const std::string kCoo = "  9.5275067  48.3576049   11.7480724    632.8   8.575  37.882  -28.005      633.81";
// 83 characters, one more than a coordinates line, so a line put in the wrong file already fails
// on its length.
const std::string kVel =
    "  9.5273706     87.36275    -48.60969    8.00000   3.7087   6.6654   9.8108    1.05";
const std::string kTest = "  9.5273706    632.76481    633.81447    8.00000  -0.0092   0.0000";

// One file and what reading it must give. A case with an error line also names a part of the
// message; a case without one leaves that text empty, and it is then not looked at.
struct ReadCase {
  const char* name;
  RunFile file;
  std::string content;
  std::size_t lines;      // complete lines returned before the end or the error
  std::size_t errorLine;  // 0: no error
  const char* errorText;  // part of the error message
  bool cutWarning;        // a warning about a cut last line
};

class RunFileReadTest : public ::testing::TestWithParam<ReadCase> {};

// Writes the content under the file name its layout gives, reads to the end or the first error,
// then compares the line count and the warning in both outcomes.
TEST_P(RunFileReadTest, ReadsOrRejects) {
  const ReadCase& c = GetParam();
  ScratchDir dir;
  const RunFileLayout& layout = runFileLayout(c.file);
  dir.write(std::string(layout.fileName), c.content);
  RunFileReader reader(dir.file(std::string(layout.fileName)), layout.layout);
  RunLine line;
  // Declared outside the try block so that the lines returned before an error are still counted
  // after the catch.
  std::size_t read = 0;
  try {
    while (reader.next(line)) ++read;
    // Reached only when the reader came to the end without throwing, so a case that expects an
    // error fails here.
    EXPECT_EQ(c.errorLine, 0u) << "no error reported";
  } catch (const RunFileError& error) {
    EXPECT_EQ(error.line(), c.errorLine) << error.what();
    EXPECT_NE(std::string(error.what()).find(c.errorText), std::string::npos) << error.what();
    // Every error, whatever its cause, has to name the file it came from.
    EXPECT_NE(std::string(error.what()).find(std::string(layout.fileName)), std::string::npos);
  }
  EXPECT_EQ(read, c.lines);
  EXPECT_EQ(!reader.warning().empty(), c.cutWarning) << reader.warning();
}

// The line end the run files require: two bytes after the text, so a coordinates line takes 84
// bytes in the file.
std::string crlf(const std::string& line) { return line + "\r\n"; }
// Overwrites characters from a column counted from 1, as the error messages count them: column 71
// is index 70. The line keeps its length as long as the text ends within it, so a case meant to
// damage a field does not fail on the length instead. Column 0 is not allowed.
std::string replaced(std::string line, std::size_t column, const std::string& text) {
  return line.replace(column - 1, text.size(), text);
}

// In a coordinates line the height fills columns 37 to 45, the heading 62 to 70, and column 71 is
// the blank before the last field. Stars and NaN are accepted as field contents; misplaced digits,
// letters or a wrong number of decimals are errors. A last line with its end missing or half
// written gives only a warning. The case names become test names, so they must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunFileReadTest,
    ::testing::Values(
        ReadCase{"Coordinates", RunFile::Coordinates, crlf(kCoo) + crlf(kCoo), 2, 0, "", false},
        ReadCase{"Velocities", RunFile::Velocities, crlf(kVel), 1, 0, "", false},
        ReadCase{"VerticalTest", RunFile::VerticalTest, crlf(kTest), 1, 0, "", false},
        ReadCase{"Empty", RunFile::Coordinates, "", 0, 0, "", false},
        ReadCase{"StarsAndNaN", RunFile::Coordinates,
                 crlf(replaced(replaced(kCoo, 37, "*********"), 62, "-NaN     ")), 1, 0, "", false},
        ReadCase{"CutLastLine", RunFile::Coordinates, crlf(kCoo) + kCoo.substr(0, 40), 1, 0, "", true},
        ReadCase{"CutInsideLineEnd", RunFile::Velocities, crlf(kVel) + kVel + "\r", 1, 0, "", true},
        // Longer than a line and no line end: no killed run writes that, so it is no cut line.
        ReadCase{"NoLineEnd", RunFile::Coordinates, kCoo + kCoo, 0, 1, "no line end", false},
        ReadCase{"CrOnlyLineEnds", RunFile::Coordinates, kCoo + "\r" + kCoo + "\r", 0, 1, "no line end",
                 false},
        ReadCase{"LfOnly", RunFile::Coordinates, crlf(kCoo) + kCoo + "\n", 1, 2, "CR LF", false},
        ReadCase{"ShortLine", RunFile::Coordinates, crlf(kCoo) + crlf(kCoo.substr(1)), 1, 2,
                 "length 81 instead of 82", false},
        ReadCase{"VelocityLineInCoordinates", RunFile::Coordinates, crlf(kVel), 0, 1, "length", false},
        ReadCase{"Letters", RunFile::Velocities, crlf(replaced(kVel, 12, "     abc.def")), 0, 1, "column 12",
                 false},
        ReadCase{"WrongDecimals", RunFile::VerticalTest, crlf(replaced(kTest, 49, "  -0.009 ")), 0, 1,
                 "acc3_minus_g_m_s2", false},
        ReadCase{"MissingBlankColumn", RunFile::Coordinates, crlf(replaced(kCoo, 71, "7")), 0, 1, "column 71",
                 false},
        ReadCase{"NumberNotRightAligned", RunFile::Coordinates, crlf(replaced(kCoo, 37, "632.8    ")), 0, 1,
                 "height_m", false}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

// A file is read as large as it was when opened (a run still writing is not followed), and only a
// regular file is read at all.
TEST(RunFileBounds, GrowingFileAndDevices) {
  ScratchDir dir;
  dir.write("vantrix.coo", crlf(kCoo) + crlf(kCoo));
  // The reader has to be opened between the two writes: the file then holds 2 lines of 84 bytes,
  // and the two added afterwards must not be returned.
  RunFileReader reader(dir.file("vantrix.coo"), coordinatesFile().layout);
  dir.write("vantrix.coo", crlf(kCoo) + crlf(kCoo) + crlf(kCoo) + crlf(kCoo));  // grows meanwhile
  RunLine line;
  std::size_t lines = 0;
  while (reader.next(line)) ++lines;
  EXPECT_EQ(lines, 2u);
  // This device never ends, so it must be refused on opening and not by reading it. A directory is
  // refused in the same way.
  EXPECT_THROW(RunFileReader("/dev/zero", coordinatesFile().layout), RunFileError);
  EXPECT_THROW(RunFileReader(dir.path(), coordinatesFile().layout), RunFileError);
}

TEST(RunFileFields, KeepRawTextBesideTheValue) {
  ScratchDir dir;
  // Both replacements are 9 characters, the full width of the height and heading fields, so the
  // neighbouring fields stay as they were.
  std::string line = replaced(replaced(kCoo, 37, "*********"), 62, "-NaN     ");
  line = replaced(line, 46, "   -.500");  // a field without its leading zero
  dir.write("vantrix.coo", crlf(line));
  RunFileReader reader(dir.file("vantrix.coo"), coordinatesFile().layout);
  RunLine read;
  ASSERT_TRUE(reader.next(read));
  // Stops the test before the indexing below if the line was not split into all its fields.
  ASSERT_EQ(read.fields.size(), coo::count);
  EXPECT_EQ(read.number, 1u);
  EXPECT_EQ(read.text, line);
  // The raw text keeps the leading blanks of the field, here 10 characters for the time; trimmed()
  // drops them.
  EXPECT_EQ(read.fields[coo::time].raw, " 9.5275067");
  EXPECT_EQ(read.fields[coo::time].trimmed(), "9.5275067");
  EXPECT_EQ(read.fields[coo::time].value, 9.5275067);
  EXPECT_EQ(read.fields[coo::lon].value, 11.7480724);
  // A field of stars held a number too wide for it. The line is still accepted, but the field
  // counts as missing.
  EXPECT_EQ(read.fields[coo::height].state, FieldState::Overflow);
  EXPECT_TRUE(read.fields[coo::height].missing());
  EXPECT_EQ(read.fields[coo::pitch].value, -0.5);
  EXPECT_EQ(read.fields[coo::heading].state, FieldState::NotANumber);
  // NaN equals nothing, itself included, so the sign written in the file can only be checked
  // through its sign bit.
  EXPECT_TRUE(std::signbit(read.fields[coo::heading].value));
  EXPECT_EQ(read.fields[coo::intHeight].value, 633.81);
}

TEST(RunFileFields, InfinityIsAValueNotMissing) {
  ScratchDir dir;
  // Columns 58 to 66 are the last field, so these 9 characters end exactly where the line ends.
  dir.write("test.vel", crlf(replaced(kTest, 58, "-Inf     ")));
  RunFileReader reader(dir.file("test.vel"), verticalTestFile().layout);
  RunLine read;
  ASSERT_TRUE(reader.next(read));
  EXPECT_EQ(read.fields[test::vel3Rate].state, FieldState::Infinite);
  EXPECT_FALSE(read.fields[test::vel3Rate].missing());
  EXPECT_EQ(read.fields[test::vel3Rate].value, -std::numeric_limits<double>::infinity());
  // finite() turns an infinity into NaN, although missing() is false and value still holds it.
  // Code that needs a usable number has to ask finite(), not missing().
  EXPECT_TRUE(std::isnan(read.fields[test::vel3Rate].finite()));
}

TEST(RunFileFields, LinesSpanningReadBlocks) {
  ScratchDir dir;
  std::string content;
  for (int n = 0; n < 100; ++n) content += crlf(kVel);
  dir.write("vantrix.vel", content);
  // A line takes 85 bytes with its end. Multiples of 97 fall 12 bytes further into a line each
  // time, and as 97 and 85 share no factor, the 8500 bytes bring an edge to every place in a line,
  // between CR and LF too.
  RunFileReader reader(dir.file("vantrix.vel"), velocitiesFile().layout, FieldCheck::Full, 97);
  RunLine read;
  std::size_t count = 0;
  while (reader.next(read)) {
    ++count;
    ASSERT_EQ(read.text, kVel) << "line " << read.number;
  }
  EXPECT_EQ(count, 100u);
  EXPECT_TRUE(reader.warning().empty());
}

// A reader of one stretch of a file: from a line's start (numbered on from the lines before it),
// its errors naming the file's own line numbers; at or past the end, no line at all.
TEST(RunFileFields, StretchStartsAtALineAndNumbersOn) {
  ScratchDir dir;
  std::string content;
  for (int n = 1; n <= 10; ++n) content += n == 8 ? kVel + " \n" : crlf(kVel);  // line 8 ends with LF
  dir.write("vantrix.vel", content + "  9.52");                                 // and a cut last line
  const std::size_t length = kVel.size() + 2;
  struct Case {
    std::size_t linesBefore;
    std::uint64_t offset;
    std::size_t linesRead;  // before the error, or to the end
    bool error, cutWarning;
  };
  const Case cases[] = {{0, 0, 7, true, false},
                        {3, 3 * length, 4, true, false},
                        {8, 8 * length, 2, false, true},
                        {10, 10 * length, 0, false, true},
                        {12, content.size() + 100, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linesBefore);
    RunFileReader reader(dir.file("vantrix.vel"), velocitiesFile().layout, FieldCheck::LineOnly, 200);
    // Called before the first read. The offset has to be the start of a line, and the count before
    // it sets the numbering: after 3 lines, the first one read is number 4.
    reader.startAt(c.offset, c.linesBefore);
    RunLine read;
    std::size_t count = 0;
    bool failed = false;
    try {
      while (reader.next(read)) {
        ++count;
        EXPECT_EQ(read.number, c.linesBefore + count);
        EXPECT_EQ(read.text, kVel);
      }
    } catch (const RunFileError& error) {
      failed = true;
      // The error carries the number within the file from either start: 0 + 8 or 3 + 5.
      EXPECT_EQ(error.line(), 8u) << error.what();
    }
    EXPECT_EQ(failed, c.error);
    EXPECT_EQ(count, c.linesRead);
    if (!c.error) {
      EXPECT_EQ(!reader.warning().empty(), c.cutWarning) << reader.warning();
    }
  }
}

TEST(RunFileText, LinesWithEitherLineEndAndACutLastLine) {
  ScratchDir dir;
  dir.write("console.txt", "first\r\nsecond\n\nlast, cut");
  // Without a layout the reader returns plain text lines and no fields. The last line starts at
  // byte 15, so it crosses the edge of a 16-byte block.
  RunFileReader reader(dir.file("console.txt"), 16);
  RunLine read;
  struct Expected {
    const char* text;
    bool crlf;
  };
  for (Expected e : {Expected{"first", true}, {"second", false}, {"", false}}) {
    ASSERT_TRUE(reader.nextText(read));
    EXPECT_EQ(read.text, e.text);
    EXPECT_EQ(read.crlf, e.crlf) << e.text;
    EXPECT_TRUE(read.fields.empty());
  }
  EXPECT_EQ(read.number, 3u);
  EXPECT_FALSE(reader.nextText(read));
  EXPECT_NE(reader.warning().find("console.txt:4: last line cut off"), std::string::npos);
}

// A line split beside another of the same layout: its equal fields take the other's values, the
// rest are parsed, and a line that is no line of the layout is told as parseLine tells it.
TEST(RunFileFields, LineSplitLikeAnotherLine) {
  const FixedLayout& layout = coordinatesFile().layout;
  std::vector<FieldText> like(coo::count), fields(coo::count), reference(coo::count);
  // The fields handed over as the other line's must come from that very line, so kCoo is split
  // first and stays unchanged.
  ASSERT_EQ(parseLine(layout, kCoo, like.data()), "");
  for (const std::string& line : {kCoo, replaced(replaced(kCoo, 37, "*********"), 12, "  48.3576050"),
                                  replaced(kCoo, 62, "-NaN     ")}) {
    ASSERT_EQ(parseLineLike(layout, line, fields.data(), kCoo, like.data()), "") << line;
    ASSERT_EQ(parseLine(layout, line, reference.data()), "");
    for (std::size_t f = 0; f < coo::count; ++f) {
      // Even a field whose value is taken over must refer to the new line's own characters. Views
      // into the other line would show the right text but dangle once that line is gone.
      EXPECT_EQ(fields[f].raw.data(), reference[f].raw.data()) << f;  // pointing into `line`
      EXPECT_EQ(fields[f].state, reference[f].state) << f;
      // Two NaNs never compare equal, so both sides turn into 0.0 here; the state compared above
      // still tells a NaN from a real zero.
      EXPECT_EQ(std::isnan(fields[f].value) ? 0.0 : fields[f].value,
                std::isnan(reference[f].value) ? 0.0 : reference[f].value)
          << f;
    }
  }
  for (const std::string& bad :
       {replaced(kCoo, 12, "  48.35x6049"), replaced(kCoo, 71, "7"), kCoo.substr(1)}) {
    // A letter in a field, a filled blank column and a line of 81 characters must each give the
    // same message from both functions.
    EXPECT_EQ(parseLineLike(layout, bad, fields.data(), kCoo, like.data()),
              parseLine(layout, bad, reference.data()));
  }
}

// With this check the time gets its value, and the other fields are still split and sorted by
// their state, as the stars and the NaN show.
TEST(RunFileFields, TimeOnlyCheckSplitsAndSortsFields) {
  ScratchDir dir;
  std::string line = replaced(replaced(kCoo, 37, "*********"), 62, "-NaN     ");
  // The second line has lost its first character and is 81 long, for the throw at the end.
  dir.write("vantrix.coo", crlf(line) + crlf(kCoo.substr(1)));
  RunFileReader reader(dir.file("vantrix.coo"), coordinatesFile().layout, FieldCheck::TimeOnly);
  RunLine read;
  ASSERT_TRUE(reader.next(read));
  EXPECT_EQ(read.fields[coo::time].value, 9.5275067);
  EXPECT_EQ(read.fields[coo::lat].state, FieldState::Number);
  EXPECT_EQ(read.fields[coo::lat].trimmed(), "48.3576049");
  EXPECT_EQ(read.fields[coo::height].state, FieldState::Overflow);
  EXPECT_EQ(read.fields[coo::heading].state, FieldState::NotANumber);
  EXPECT_EQ(read.fields[coo::intHeight].raw, "     633.81");
  EXPECT_THROW(reader.next(read), RunFileError);  // the length is still checked
}

TEST(RunFileFields, LineOnlyCheckGivesTheTimeAndTheText) {
  ScratchDir dir;
  dir.write("vantrix.vel", crlf(kVel) + crlf(kVel + " "));
  RunFileReader reader(dir.file("vantrix.vel"), velocitiesFile().layout, FieldCheck::LineOnly);
  RunLine read;
  ASSERT_TRUE(reader.next(read));
  // The only field given is the time; whatever else is needed has to be taken from the text of the
  // line.
  ASSERT_EQ(read.fields.size(), 1u);
  EXPECT_EQ(read.fields[vel::time].value, 9.5273706);
  EXPECT_EQ(read.text, kVel);
  EXPECT_THROW(reader.next(read), RunFileError);
}

TEST(RunFileFields, MissingFileNamesIt) {
  ScratchDir dir;
  try {
    RunFileReader reader(dir.file("vantrix.coo"), coordinatesFile().layout);
    // Reached only if the constructor did not throw.
    FAIL() << "opened a missing file";
  } catch (const RunFileError& error) {
    EXPECT_NE(std::string(error.what()).find("vantrix.coo"), std::string::npos);
    EXPECT_EQ(error.line(), 0u);
  }
}

TEST(RunFileLayouts, LengthsAndNames) {
  EXPECT_EQ(coordinatesFile().layout.length(), 82u);
  EXPECT_EQ(velocitiesFile().layout.length(), 83u);
  EXPECT_EQ(verticalTestFile().layout.length(), 66u);
  EXPECT_EQ(coordinatesFile().layout.fieldCount(), coo::count);
  EXPECT_EQ(velocitiesFile().layout.fieldCount(), vel::count);
  EXPECT_EQ(verticalTestFile().layout.fieldCount(), test::count);
  EXPECT_EQ(coordinatesFile().layout.field(coo::height).name, "height_m");
  // fieldIndex goes from the name to the number, the reverse of field(), and must agree with the
  // constants used to index a line's fields.
  EXPECT_EQ(velocitiesFile().layout.fieldIndex("acc3_m_s2"), vel::acc3);
}

}  // namespace
}  // namespace vantrix::runfiles

namespace vantrix::runfiles {
namespace {

// Damaged lines of every layout are told apart from good ones without fault; a line that passes
// the full check keeps every field's text inside the line.
TEST(RunFileFields, DamagedLinesAreCheckedSafely) {
  // The fixed seed gives the same damaged lines in every run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string alphabet = " 0123456789.-*NaIf";
  const std::pair<RunFile, std::string> lines[] = {
      {RunFile::Coordinates, kCoo}, {RunFile::Velocities, kVel}, {RunFile::VerticalTest, kTest}};
  // Passed on as a bare pointer without a size, so it must have room for the fields of the longest
  // layout; a layout of more than 16 needs a larger array.
  FieldText fields[16];
  for (int round = 0; round < 20000; ++round) {
    const auto& [file, good] = lines[random() % 3];
    const FixedLayout& layout = runFileLayout(file).layout;
    std::string line = good;
    for (int n = 0, changes = static_cast<int>(random() % 4); n < changes; ++n) {
      line[random() % line.size()] = alphabet[random() % alphabet.size()];
    }
    // About one line in ten gets a new length, from 0 to one more than it had. This has to follow
    // the character changes, because an empty line would make their remainder a division by zero.
    if (random() % 10 == 0) line.resize(random() % (line.size() + 2), ' ');
    std::string why = parseLine(layout, line, fields);
    // Fills the same array again, so the pointers checked below are the ones from this call.
    // Whatever parseLine accepts has to split here too.
    bool split = splitLine(layout, line, fields);
    if (why.empty()) {
      EXPECT_TRUE(split) << line;
      for (std::size_t f = 0; f < layout.fieldCount(); ++f) {
        EXPECT_GE(fields[f].raw.data(), line.data());
        EXPECT_LE(fields[f].raw.data() + fields[f].raw.size(), line.data() + line.size());
      }
    }
  }
}

}  // namespace
}  // namespace vantrix::runfiles
