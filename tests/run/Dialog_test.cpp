// The console dialog: the recording's name line, then the five run parameters in list form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "run/Dialog.h"
#include "support/WholeRun.h"

namespace vantrix {
namespace {

// Feeds the lines as bytes, each ended by LF, and remembers how many bytes were taken.
struct Lines {
  explicit Lines(std::vector<std::string> l) : lines(std::move(l)) {}

  std::vector<std::string> lines;
  std::string text;
  std::size_t taken = 0;

  ByteSource source() {
    text.clear();
    for (const std::string& line : lines) text += line + "\n";
    return [this] { return taken < text.size() ? static_cast<unsigned char>(text[taken++]) : -1; };
  }
};

std::variant<RunSetup, DialogError> read(Lines& in) { return readDialog(in.source()); }

std::string padded(const std::string& name) { return name + std::string(72 - name.size(), ' '); }

struct Accepted {
  const char* what;
  std::vector<std::string> values;  // the lines after the name line
  int subaddress;
  double interval, start, stop;
  bool velocities;
};

// Every field not given keeps its start value: 0, 0.0 and false.
const Accepted kAccepted[] = {
    {"blanks between the values", {"17 1.0 0 24 T"}, 17, 1.0, 0.0, 24.0, true},
    {"F for the flag", {"17 1.0 0 24 F"}, 17, 1.0, 0.0, 24.0, false},
    {"slash after the fourth value", {"17 1.0 0 24 /"}, 17, 1.0, 0.0, 24.0, false},
    {"slash right after a value", {"17,1.0/"}, 17, 1.0, 0.0, 0.0, false},
    {"slash at once", {"/"}, 0, 0.0, 0.0, 0.0, false},
    {"five lines", {"17", "1.0", "0", "24", "T"}, 17, 1.0, 0.0, 24.0, true},
    {"values over three lines", {"17 1.0", "0, 24", "T"}, 17, 1.0, 0.0, 24.0, true},
    {"an empty line is only a line end", {"17 1.0 0 24", "", "T"}, 17, 1.0, 0.0, 24.0, true},
    {"commas", {"17,1.0,0,24,T"}, 17, 1.0, 0.0, 24.0, true},
    {"blanks around commas", {"17 , 1.0 ,0,  24 ,T"}, 17, 1.0, 0.0, 24.0, true},
    {"tabs are blanks", {"\t17\t1.0 \t0\t24\tT\t"}, 17, 1.0, 0.0, 24.0, true},
    {"rest of the line after the last value ignored",
     {"17 1.0 0 24 T 99 junk ,/ x"},
     17,
     1.0,
     0.0,
     24.0,
     true},
    {"empty values between commas", {"17,,,24,T"}, 17, 0.0, 0.0, 24.0, true},
    {"empty value at the start", {",1.0,0,24,T"}, 0, 1.0, 0.0, 24.0, true},
    {"empty value across a line end", {"17,", ",0,24,T"}, 17, 0.0, 0.0, 24.0, true},
    {"empty value for the flag", {"17 1.0 0 24,,"}, 17, 1.0, 0.0, 24.0, false},
    {"r*v repeats a value", {"17 3*2.5 T"}, 17, 2.5, 2.5, 2.5, true},
    {"r*v across fields of two types", {"2*17 0 24 T"}, 17, 17.0, 0.0, 24.0, true},
    {"r* gives r empty values", {"2*, 0.5, 24, .TRUE."}, 0, 0.0, 0.5, 24.0, true},
    {"1*v is the value once", {"1*29 1*1 0 24 F"}, 29, 1.0, 0.0, 24.0, false},
    {"flag .false.", {"29 1 -1 24 .false."}, 29, 1.0, -1.0, 24.0, false},
    {"flag lower-case t, exponents E and D", {"-128 1e2 1.5D0 2.5E-1 t"}, -128, 100.0, 1.5, 0.25, true},
    {"flag .T, points without digits on one side, plus signs",
     {"+127 1. .5 +3 .T"},
     127,
     1.0,
     0.5,
     3.0,
     true},
    {"flag word beginning with F", {"17 0.02 10.5 -2.25E+1 false"}, 17, 0.02, 10.5, -22.5, false},
    {"negative zero subaddress and an output interval of 100", {"-0 100 0 24 T"}, 0, 100.0, 0.0, 24.0, true},
    // Too small for a double: the nearest one, 0 or a subnormal, as for any number.
    {"underflow to zero with E and D, and below half the least subnormal",
     {"17 1e-400 1d-400 2.4e-324 T"},
     17,
     0.0,
     0.0,
     0.0,
     true},
    {"400 zeros after the point, a subnormal, a negative underflow",
     {"17 0." + std::string(400, '0') + "1 2.5e-324 -1E-400 T"},
     17,
     0.0,
     std::numeric_limits<double>::denorm_min(),
     -0.0,
     true},
    {"a value of 512 characters", {"17 " + std::string(510, '0') + "25 0 24 T"}, 17, 25.0, 0.0, 24.0, true},
};

TEST(Dialog, ValuesInListForm) {
  for (const Accepted& c : kAccepted) {
    SCOPED_TRACE(c.what);
    Lines in({"rec.bin"});
    in.lines.insert(in.lines.end(), c.values.begin(), c.values.end());
    in.lines.push_back("17 9 9 9 T");  // must never be read
    const auto result = read(in);
    ASSERT_TRUE(std::holds_alternative<RunSetup>(result)) << std::get<DialogError>(result).message;
    const RunSetup& s = std::get<RunSetup>(result);
    EXPECT_EQ(s.parameters.wantedSubaddress, c.subaddress);
    EXPECT_EQ(s.parameters.outputInterval, c.interval);
    EXPECT_EQ(s.parameters.startTime, c.start);
    EXPECT_EQ(s.parameters.stopTime, c.stop);
    EXPECT_EQ(std::signbit(s.parameters.stopTime), std::signbit(c.stop));
    EXPECT_EQ(s.parameters.velocityOutput, c.velocities);
    // The dialog reads nothing of the line after the one that completes the list.
    EXPECT_LE(in.taken, in.text.size() - in.lines.back().size() - 1);
  }
}

TEST(Dialog, NameLine) {
  const std::string name80 =
      "abcdefghij"
      "klmnopqrst"
      "uvwxyzABCD"
      "EFGHIJKLMN"
      "OPQRSTUVWX"
      "YZ01234567"
      "89abcdefgh"
      "ijklmnopqr";
  struct Case {
    const char* what;
    std::string line;
    std::string recordingName;  // the 72 characters
    std::string fileName;
  };
  const Case cases[] = {
      {"five characters", "abcde", padded("abcde"), "abcde"},
      {"longer than 72: cut to the first 72", name80, name80.substr(0, 72), name80.substr(0, 72)},
      {"exactly 72", name80.substr(0, 72), name80.substr(0, 72), name80.substr(0, 72)},
      {"trailing blanks are not part of the file name", "rec.bin   ", padded("rec.bin"), "rec.bin"},
      {"blanks past column 72 are dropped with the rest", name80.substr(0, 70) + "     x",
       name80.substr(0, 70) + "  ", name80.substr(0, 70)},
      {"leading and inner blanks are kept", "  my rec.bin", padded("  my rec.bin"), "  my rec.bin"},
      // Only blanks are dropped from the end: a tab is a character of the name.
      {"a trailing tab is part of the name", "rec.bin\t \t", padded("rec.bin\t \t"), "rec.bin\t \t"},
      {"blanks after a tab are dropped", "rec.bin\t  ", padded("rec.bin\t  "), "rec.bin\t"},
      {"a name of one tab", "\t", padded("\t"), "\t"},
      {"a CR inside the line is a character of the name", "a\rb", padded("a\rb"), "a\rb"},
      {"a line of a million characters keeps its first 72", std::string(1000000, 'x') + "y",
       std::string(72, 'x'), std::string(72, 'x')},
      // A NUL past the 72 characters is dropped with the rest of the line.
      {"a NUL right after the 72 characters", name80.substr(0, 72) + std::string(1, '\0'),
       name80.substr(0, 72), name80.substr(0, 72)},
      {"NULs in a long tail", name80.substr(0, 70) + "  x" + std::string(3, '\0') + "y",
       name80.substr(0, 70) + "  ", name80.substr(0, 70)},
      {"a slash or comma in the name is just a character", "dir/a,b 1", padded("dir/a,b 1"), "dir/a,b 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines in({c.line, "17 1.0 0 24 T"});
    const auto result = read(in);
    ASSERT_TRUE(std::holds_alternative<RunSetup>(result)) << std::get<DialogError>(result).message;
    const RunSetup& s = std::get<RunSetup>(result);
    EXPECT_EQ(s.recordingName, c.recordingName);
    EXPECT_EQ(s.recordingName.size(), 72u);
    EXPECT_EQ(s.fileName(), c.fileName);
    EXPECT_EQ(s.parameters.wantedSubaddress, 17);
  }
}

struct Rejected {
  std::vector<std::string> lines;
  const char* messagePart;  // what the message must name
};

// Input that stops the program before the banner.
const Rejected kRejected[] = {
    {{}, "name"},
    {{""}, "no recording name"},
    {{"    "}, "no recording name"},
    // A NUL within the 72 characters that count: the system would be given a shorter name than the
    // one shown.
    {{std::string("rec.bin\0junk", 12), "17 1.0 0 24 T"}, "NUL"},
    {{std::string("\0rec.bin", 8), "17 1.0 0 24 T"}, "NUL"},
    {{std::string(71, 'n') + std::string(1, '\0'), "17 1.0 0 24 T"}, "NUL"},
    {{"rec.bin"}, "subaddress"},
    {{"rec.bin", ""}, "subaddress"},
    {{"rec.bin", "17 1.0 0"}, "stop time"},
    {{"rec.bin", "17 1.0 0 24"}, "velocity flag"},
    {{"rec.bin", "17 1.0 0 24 ,"}, "velocity flag"},  // one comma is a separator, not an empty value
    {{"rec.bin", "17", "1.0"}, "start time"},
    {{"rec.bin", "2*"}, "start time"},
    {{"rec.bin", "17.0 1.0 0 24 T"}, "17.0"},
    {{"rec.bin", "abc 1.0 0 24 T"}, "abc"},
    {{"rec.bin", "128 1.0 0 24 T"}, "128"},
    {{"rec.bin", "-129 1.0 0 24 T"}, "-129"},
    {{"rec.bin", "1e1 1.0 0 24 T"}, "1e1"},
    {{"rec.bin", "+-17 1.0 0 24 T"}, "+-17"},
    {{"rec.bin", "0x11 1.0 0 24 T"}, "0x11"},
    {{"rec.bin", "0*17 1.0 0 24 T"}, "0*17"},
    {{"rec.bin", "17 one 0 24 T"}, "one"},
    {{"rec.bin", "17 1.0.0 0 24 T"}, "1.0.0"},
    {{"rec.bin", "17 1.0 . 24 T"}, "start time"},
    {{"rec.bin", "17 1.0 0 1e T"}, "1e"},
    {{"rec.bin", "17 1.0 0 --1 T"}, "--1"},
    {{"rec.bin", "17 1.0 0 24x T"}, "24x"},
    {{"rec.bin", "17 1.0 0 24 X"}, "X"},
    {{"rec.bin", "17 1.0 0 24 1"}, "velocity flag"},
    {{"rec.bin", "17 1.0 0 24 ."}, "velocity flag"},
    {{"rec.bin", "17 1.0 0 24 .yes."}, ".yes."},
    {{"rec.bin", "17 1.0 0 24 ..T"}, "..T"},
    // Too large for a double, or no number at all: refused.
    {{"rec.bin", "17 1.0 0 1e400 T"}, "1e400"},
    {{"rec.bin", "17 -1D309 0 24 T"}, "-1D309"},
    {{"rec.bin", "17 1.0 inf 24 T"}, "inf"},
    {{"rec.bin", "17 nan 0 24 T"}, "nan"},
    // A value past the length limit is refused before it is read to its end; the message quotes
    // its start only.
    {{"rec.bin", "17 " + std::string(513, '7') + " 0 24 T"},
     "the output interval is longer than 512 characters: \"7777777777777777777777777777777777777777…\""},
    {{"rec.bin", std::string(5000000, 'x')}, "subaddress is longer than 512 characters"},
    // Control bytes in a quoted value are escaped.
    {{"rec.bin", "17 1.0 0 24 \x1b[2J\r\x7f"}, "not \"\\x1B[2J\\x0D\\x7F\""},
    {{"rec.bin", std::string("\0", 1)}, "not \"\\x00\""},
};

TEST(Dialog, RejectedInput) {
  for (const Rejected& c : kRejected) {
    std::string shown;
    for (const std::string& l : c.lines) shown += "[" + l + "]";
    SCOPED_TRACE(shown);
    Lines in(c.lines);
    const auto result = read(in);
    ASSERT_TRUE(std::holds_alternative<DialogError>(result));
    EXPECT_NE(std::get<DialogError>(result).message.find(c.messagePart), std::string::npos)
        << std::get<DialogError>(result).message;
  }
}

// The program's own line source drops the CR of a CR LF line end: the name is "abcde", not
// "abcde\r", and "24\r" would not be a number. The banner shows the name with 31 blanks (A36 of
// the 72-character name) and, with T, the four files are there.
TEST(Dialog, CrLfLineEndsInAWholeRun) {
  using namespace vantrix::testing;
  for (const char* dialog : {"abcde\r\n17 1.0 0 24 T\r\n", "abcde\r\n17\r\n1.0\r\n0\r\n24\r\nT\r\n"}) {
    SCOPED_TRACE(dialog);
    ScratchDir dir;
    const RunResult r = runVantrix(dir, dialog);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::string banner =
        " --- VANTRIX ---\n data output at: 1.00 sec, EGI file: abcde" + std::string(31, ' ') + "\n";
    EXPECT_EQ(r.out.substr(0, banner.size()), banner);
    EXPECT_TRUE(dir.exists("abcde"));
    EXPECT_FALSE(dir.exists("abcde\r"));
    EXPECT_TRUE(dir.exists("vantrix.coo"));
    EXPECT_TRUE(dir.exists("vantrix.vel"));
    EXPECT_TRUE(dir.exists("test.vel"));
  }
}

}  // namespace
}  // namespace vantrix
