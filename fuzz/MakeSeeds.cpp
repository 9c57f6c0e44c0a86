// vantrix-fuzz-seeds DIR: writes small hand-made seed inputs for the three fuzz targets into
// DIR/whole-run, DIR/dialog and DIR/field-format.
//
// The recordings are short flights composed word by word: time marks and navigation messages
// of both subaddresses with other traffic between them, and the same with the faults a real log
// shows (garbage between records, a stray sync value, zero and large word counts, a cut last
// record, an odd length), a GPS gap, a tag roll-over, GPS midnight and a PC day change.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/FuzzEntries.h"
#include "support/RecordingBuilder.h"

namespace {

using vantrix::fuzzing::WholeRunParameters;
using vantrix::testing::NavWords;
using vantrix::testing::PcStamp;
using vantrix::testing::RecordingBuilder;
using vantrix::testing::timeMarkWords;

struct Flight {
  int navMessages = 40;
  double gpsStart = 36000.0;  // s of day
  int pcDay = 9;
  double pcStart = 35990.0;  // s of the PC's day
  int gapAt = -1;            // navigation message before which the GPS time jumps by 10 s
  bool faults = false;
};

PcStamp pcStamp(int day, double seconds) {
  PcStamp t;
  auto ms = static_cast<long>(seconds * 1000.0);
  t.day = day + static_cast<int>(ms / 86400000);
  ms %= 86400000;
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

std::vector<std::uint8_t> flight(const Flight& f) {
  RecordingBuilder rec;
  NavWords nav;
  nav.sineLat = 791000000;  // a sine of 0.7367: about 47.45 degrees
  nav.lon = 102237312;      // about 8.57 degrees
  nav.h = 350;
  nav.fom = 0x0123;
  double gps = f.gpsStart;
  for (int i = 0; i < f.navMessages; ++i) {
    if (i == f.gapAt) gps += 10.0;
    const PcStamp t = pcStamp(f.pcDay, f.pcStart + i * 0.2);
    const auto tag = static_cast<std::uint16_t>(i * 3125 % 65536);  // 0.2 s a message
    if (i % 5 == 0) rec.message(t, 8, timeMarkWords(tag, static_cast<std::int32_t>(gps * 16384.0)));
    if (f.faults && i % 7 == 3) {
      for (int k = 0; k < 5; ++k) rec.bigEndian(static_cast<std::uint16_t>(0x1234 + k));
    }
    nav.tag = tag;
    nav.mode = static_cast<std::uint16_t>(i < 5 ? 3 : 4);
    nav.status = i < 5 ? 0x4800 : 0x0080;
    nav.roll = static_cast<std::int16_t>(100 * i);
    nav.pitch = static_cast<std::int16_t>(-50 * i);
    nav.hdg = static_cast<std::int16_t>(16000 + 300 * i);
    nav.vel1 = 20000000 + 1000 * i;
    nav.vel3 = 2000000 - 100000 * i;
    nav.acc3 = static_cast<std::int16_t>(1031 + i);
    nav.h = static_cast<std::int16_t>(350 + i);
    std::vector<std::uint16_t> words = nav.words();
    if (f.faults && i % 11 == 6) words[27] = 0x5AA5;  // the sync value, as stored, in an unused word
    if (f.faults && i % 9 == 4) {
      rec.message(t, 17, {}, 0);
    } else {
      rec.message(t, 17, words);
    }
    if (i % 2 == 1) rec.message(t, 29, words);
    if (i % 4 == 2) rec.message(t, 6, {1, 2, 3, 4, 5});
    if (i % 6 == 5) rec.message(t, 16, {7, 8, 9});
    if (f.faults && i == 13) rec.message(t, 16, std::vector<std::uint16_t>(200, 0x0101));
    gps += 0.2;
  }
  if (f.faults) {
    rec.cut(7);
    rec.bytes(0x42, 0).cut(1);  // an odd length
  }
  return rec.data();
}

void write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void wholeRunSeeds(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> recordings;
  recordings.emplace_back("flight", flight({}));
  Flight faulty;
  faulty.faults = true;
  recordings.emplace_back("faults", flight(faulty));
  Flight gap;
  gap.gapAt = 20;
  recordings.emplace_back("gap", flight(gap));
  Flight midnight;
  midnight.gpsStart = 86395.0;
  midnight.pcStart = 86390.0;
  recordings.emplace_back("midnight", flight(midnight));
  {
    RecordingBuilder rec;
    rec.recordHeader(pcStamp(9, 36000.0)).zeros(3);  // 15 words: the message header is cut
    recordings.emplace_back("short", rec.data());
    RecordingBuilder garbage;
    for (int i = 0; i < 40; ++i)
      garbage.bytes(static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 11));
    garbage.recordHeader(pcStamp(9, 36000.0)).messageHeader(6, 1).bigEndian(1);
    recordings.emplace_back("garbage", garbage.data());
  }
  recordings.emplace_back("empty", std::vector<std::uint8_t>{});

  // Run parameters: wanted subaddress, velocities, interval, start and stop, read block.
  const std::vector<std::pair<std::string, WholeRunParameters>> runs = {
      {"17-vel-1s", {0x04, 0, 64, 0, 0, 15}},
      {"29-0s", {0x01, 0, 0, 0, 0, 6}},
      {"8", {0x02, 0, 64, 0, 0, 11}},
      {"6-vel", {0x07, 6, 32, 0, 0, 0}},
      {"17-vel-window", {0x1C, 0, 0, 10240, 10241, 99}},
      {"17-vel-table", {0x24, 0, 1, 0, 0, 127}},
      {"29-vel-negative", {0x05, 0, -32, 0, 0, 47}},
  };
  for (const auto& [recName, bytes] : recordings)
    for (const auto& [runName, params] : runs)
      write(dir / (recName + "-" + runName), vantrix::fuzzing::wholeRunInput(params, bytes));
  // One run with the program's own read block (slower: it is large).
  write(dir / "faults-17-vel-1s-own-block",
        vantrix::fuzzing::wholeRunInput({0x04, 0, 64, 0, 0, 0x80}, recordings[1].second));
}

void dialogSeeds(const std::filesystem::path& dir) {
  const std::vector<std::string> dialogs = {
      "rec.bin\n17, 1.0, 0, 24, T\n",
      "rec.bin\n17 1.0 0 24 F\n",
      "rec.bin\n17, 1.0, 0, 24 /\n",
      "rec.bin\n17\n1.0\n0\n24\nT\n",
      "rec.bin\r\n29,0.02,9.5,10.25,.TRUE.\r\n",
      "rec.bin   \n3*17,,/\n",
      "rec.bin\n17,,,,f\n",
      "rec.bin\n2*,1.5e3, 1.5D-2 .false.\n",
      "rec.bin\n-128 -1E+2 +.5 5. t\n",
      "a name that is much longer than seventy-two characters, so that it is cut to size\n8 1 2 3 T\n",
      "rec.bin\n17, x\n",
      "rec.bin\n128\n",
      "rec.bin\n17, 1.0\n",
      "\n17, 1.0, 0, 24, T\n",
      "rec.bin\n",
  };
  int i = 0;
  for (const std::string& d : dialogs) {
    std::ofstream out(dir / ("dialog-" + std::to_string(i++)), std::ios::binary | std::ios::trunc);
    out << d;
  }
}

void fieldFormatSeeds(const std::filesystem::path& dir) {
  struct Case {
    int width, decimals;
    double value;
  };
  // Values from the field rules: halfway cases, rounding to zero, overflow, the specials.
  const Case cases[] = {{5, 2, 0.125},
                        {5, 2, 0.375},
                        {5, 2, -0.004},
                        {5, 2, -0.006},
                        {5, 2, 99.999},
                        {3, 2, 0.5},
                        {4, 2, -0.5},
                        {7, 2, 1000000.0},
                        {9, 6, 10.5},
                        {10, 7, 9.9999999},
                        {5, 1, std::numeric_limits<double>::quiet_NaN()},
                        {4, 0, -std::numeric_limits<double>::infinity()},
                        {20, 15, 0.1},
                        {30, 20, 1e-5},
                        {25, 2, 1e17}};
  std::vector<std::uint8_t> all;
  int i = 0;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> chunk(vantrix::fuzzing::kFieldChunkBytes, 0);
    chunk[0] = 0;  // the double from its raw bytes
    chunk[1] = static_cast<std::uint8_t>(c.width - 1);
    chunk[2] = static_cast<std::uint8_t>(c.decimals);
    const auto bits = std::bit_cast<std::uint64_t>(c.value);
    for (std::size_t b = 0; b < 8; ++b) chunk[3 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    chunk[11] = static_cast<std::uint8_t>(c.width + 2);
    chunk[12] = static_cast<std::uint8_t>(i % 4);
    const auto n = static_cast<std::uint64_t>(-23206 * (i + 1));
    for (std::size_t b = 0; b < 8; ++b) chunk[13 + b] = static_cast<std::uint8_t>(n >> (8 * b));
    write(dir / ("field-" + std::to_string(i++)), chunk);
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
  write(dir / "field-all", all);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrix-fuzz-seeds DIR\n");
    return 2;
  }
  try {
    const std::filesystem::path root(argv[1]);
    for (const char* target : {"whole-run", "dialog", "field-format"})
      std::filesystem::create_directories(root / target);
    wholeRunSeeds(root / "whole-run");
    dialogSeeds(root / "dialog");
    fieldFormatSeeds(root / "field-format");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantrix-fuzz-seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
