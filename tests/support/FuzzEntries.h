// One input of each fuzz target, run through the program's own code and checked. The libFuzzer
// targets in fuzz/ call these, and so does the regression test that replays fuzz/regressions/
// in the ordinary test run.
//
// Each entry returns an empty string when the input passed every check, and otherwise a
// description of what went wrong (the fuzz targets abort on it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/RunParameters.h"

namespace vantrix::fuzzing {

// A whole run in memory over an arbitrary recording. The first kWholeRunHeaderBytes bytes are
// the run parameters (missing ones read as 0), the rest is the recording:
//   byte 0   bits 0-1: wanted subaddress 17, 29, 8, or byte 1 as a signed byte;
//            bit 2: velocityOutput; bit 3: stopTime from bytes 6-7, else 1e9 h (run to the end);
//            bit 4: startTime from bytes 4-5, else 0; bit 5: outputInterval from the table
//            kIntervals, indexed by byte 2, else from bytes 2-3
//   byte 1   the raw subaddress
//   2-3      outputInterval: signed 16-bit little-endian / 64 s
//   4-5      startTime: signed 16-bit little-endian / 1024 h
//   6-7      stopTime: signed 16-bit little-endian / 1024 h
//   8        the reader reads the recording 1 + (byte & 0x7F) words at a time, or in the program's
//            own (large) blocks when the byte is 0x80
// Checks: every file line has its layout's length and ends in CR LF, the console ends with the
// seven summary lines, the counters agree with one another, and a run with small read blocks
// writes exactly what the same run with the whole recording in one block writes.
// When the machine gives the run more than one thread (VANTRIX_THREADS or the processors), the
// same run on several cores, in chunks as long as the read blocks, must write the same lines too.
inline constexpr std::size_t kWholeRunHeaderBytes = 9;
std::string wholeRun(const std::uint8_t* data, std::size_t size);

// The run over `recording` on one thread and on `threads` threads with chunks of `chunkWords`
// words: empty when the console (summary included) and the three files are the same, otherwise
// what differs.
std::string sameOnCores(const RunParameters& p, const std::uint8_t* recording, std::size_t size, int threads,
                        std::int64_t chunkWords);

// The header bytes of a whole-run input, for building seeds.
struct WholeRunParameters {
  std::uint8_t flags = 0;
  std::int8_t rawSubaddress = 0;
  std::int16_t interval = 0;  // 1/64 s
  std::int16_t start = 0;     // 1/1024 h
  std::int16_t stop = 0;      // 1/1024 h
  std::uint8_t blockWords = 0;
};
std::vector<std::uint8_t> wholeRunInput(const WholeRunParameters& p,
                                        const std::vector<std::uint8_t>& recording);

// The console dialog on arbitrary bytes, as standard input gives them. Checks that the result is
// well formed (a file name from the start of the first line, a message short and free of control
// bytes), and that it stays the same when every line end after the name line is turned into a
// blank (a line end separates values like a blank).
std::string dialog(const std::uint8_t* data, std::size_t size);

// The integer and fixed-point fields, on chunks of kFieldChunkBytes bytes (the last one padded
// with zeros):
//   byte 0   bits 0-1: how the double is made (raw bytes, a random significand with a moderate
//            exponent, a value near a rounding halfway point, an integer over a power of ten);
//            bit 2: widths up to 255 rather than up to 40; bit 3: negate; bits 4-5: nudge the
//            value by up to 3 units in the last place; bit 6: small integers for the I field
//   byte 1   width of the F field, byte 2 its decimals (modulo width + 1)
//   3-10     the bytes the double is made of
//   11, 12   width and minimum digits of the I field
//   13-20    the integer (little-endian)
// Checks: formatFixed (fast route) writes exactly what formatFixedExact writes, in exactly the
// field's width, in the characters a field may hold; formatInteger writes exactly its width of
// [0-9 -*], and the text reads back as the value with at least the minimum digits, or is all "*"
// exactly when the value does not fit.
inline constexpr std::size_t kFieldChunkBytes = 21;
std::string fieldFormat(const std::uint8_t* data, std::size_t size);

}  // namespace vantrix::fuzzing
