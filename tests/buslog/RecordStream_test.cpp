// The record stream in process: record headers and resynchronisation, PC time and the run's first
// day, the message header, counters, the date and listing lines, the dispatch by subaddress and
// the end of the recording wherever it falls.
//
// Expected lines are composed here with printf widths that match the field widths of each line:
//   date line    " hdr date: " I4 I3 I3 " firstday" I3 ", wanted subadr:" I3
//   listing line " hdr" I8 " dat" I8 " time " I3 I3 I3 "." I3 " sub " A1 I3 " len " I2 " rec " I8
//   rejection    list layout: " *** rechdr not ok, irec= " irec " , hdr= " sync1 " " sync2
// The listing's len field is given as its two characters, since a count byte of 100 or more
// shows as "**" or as a negative number there.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "state/NavSample.h"
#include "support/InProcessRun.h"
#include "support/RecordingBuilder.h"

namespace vantrix::testing {
namespace {

constexpr double kMinute = 0.016666666666666666;         // hours per minute (1/60 as a double)
constexpr double kSecond = 0.0002777777777777778;        // hours per second
constexpr double kMillisecond = 2.7777778655035945e-07;  // single-precision 1/3600000, widened
constexpr double kTagStep = 2.097152 / 32767;
constexpr std::int64_t kBlockWords = 1 << 19;  // the reader's block: 1 MiB of recording

std::string dateLine(int year, int month, int day, int firstDay, int wanted) {
  char s[128];
  std::snprintf(s, sizeof s, " hdr date: %4d%3d%3d firstday%3d, wanted subadr:%3d", year, month, day,
                firstDay, wanted);
  return s;
}

std::string dateLine(int day = 9, int firstDay = 9, int wanted = 17) {
  return dateLine(2008, 10, day, firstDay, wanted);
}

std::string listing(long long rec, int sub, const char* len, int hour = 10, int minute = 0, int second = 0,
                    int ms = 0, char tr = 'R', int hdr = 0, int dat = 0) {
  char s[160];
  std::snprintf(s, sizeof s, " hdr%8d dat%8d time %3d%3d%3d.%3d sub %c%3d len %s rec %8lld", hdr, dat, hour,
                minute, second, ms, tr, sub, len, rec);
  return s;
}

std::string rejection(long long irec, int sync1, int sync2) {
  return " *** rechdr not ok, irec= " + std::to_string(irec) + " , hdr= " + std::to_string(sync1) + " " +
         std::to_string(sync2);
}

// The lines of the record stream only (date, listing and rejection lines), without the sample
// stage's lines.
std::vector<std::string> streamLines(const InProcessRun& r) {
  std::vector<std::string> kept;
  for (const auto& line : r.consoleLines())
    if (line.rfind(" hdr", 0) == 0 || line.rfind(" *** rechdr", 0) == 0) kept.push_back(line);
  return kept;
}

std::vector<std::uint16_t> repeated(std::size_t n, std::uint16_t w) {
  return std::vector<std::uint16_t>(n, w);
}

PcStamp at(int hour, int minute = 0, int second = 0, int ms = 0, int day = 9) {
  PcStamp t;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.millisecond = ms;
  return t;
}

TEST(BusLogStream, EmptyRecordingWritesNothingAndCountsNothing) {
  InProcessRun r({}, streamParameters());
  r.loop();
  EXPECT_TRUE(r.consoleLines().empty());
  const RunStatistics& s = r.state().stats;
  EXPECT_EQ(s.messageCount, 0);
  EXPECT_EQ(s.countSub6 + s.countSub8 + s.countSub16 + s.countSub17 + s.countSub29, 0);
  EXPECT_EQ(s.navMessageCount, 0);
}

TEST(BusLogStream, GoodHeaderWithoutMessageHeaderWritesTheDateLineOnly) {
  // 12 header words and 3 of the 4 message-header words: the read of word 16 meets the end.
  RecordingBuilder rec;
  rec.recordHeader(at(10)).zeros(3);
  ASSERT_EQ(rec.wordCount(), 15u);
  InProcessRun r(rec.data(), streamParameters());
  r.loop();
  EXPECT_EQ(r.consoleLines(), std::vector<std::string>{dateLine()});
  EXPECT_EQ(r.state().stats.messageCount, 0);
  EXPECT_EQ(r.state().stats.countSub6 + r.state().stats.countSub17, 0);
  EXPECT_EQ(r.state().clock.currentTime, 10.0);  // the PC time of the good header was formed
}

TEST(BusLogStream, GarbageStartIsRejectedOnceAndScannedFromWord13) {
  // Words 3-4 and 12 hold the sync word: a scan that began inside the rejected header (at word 2,
  // or at word 12) would take a header from there.
  RecordingBuilder rec;
  rec.zeros(2).littleEndian(0xA55A).littleEndian(0xA55A).zeros(7).littleEndian(0xA55A);
  ASSERT_EQ(rec.wordCount(), 12u);
  rec.message(at(10), 6, {});  // words 13-28
  InProcessRun r(rec.data(), streamParameters());
  r.loop();
  EXPECT_EQ(r.consoleLines(),
            (std::vector<std::string>{rejection(12, 0, 0), dateLine(), listing(28, 6, " 0")}));
  EXPECT_EQ(r.state().stats.messageCount, 1);
  EXPECT_EQ(r.state().stats.countSub6, 1);
}

TEST(BusLogStream, StraySyncWordCostsOneRejectionAndTheElevenWordsAfterIt) {
  RecordingBuilder rec;
  rec.zeros(12);                                           // words 1-12: rejected, irec=12
  rec.zeros(2).littleEndian(0xA55A).littleEndian(0x1234);  // 13-14, stray sync at k=15, 16 no sync
  rec.zeros(3).littleEndian(0xA55A).littleEndian(0xA55A);  // 17-19, a would-be header at 20-21
  rec.zeros(8);                                            // 22-29; the header read from 15 ends at 26
  ASSERT_EQ(rec.wordCount(), 29u);
  rec.message(at(10), 16, {});  // 30-45, found by the scan from word 27
  InProcessRun r(rec.data(), streamParameters());
  r.loop();
  EXPECT_EQ(r.consoleLines(), (std::vector<std::string>{rejection(12, 0, 0), rejection(26, -23206, 4660),
                                                        dateLine(), listing(45, 16, " 0")}));
  EXPECT_EQ(r.state().stats.messageCount, 1);
  EXPECT_EQ(r.state().stats.countSub16, 1);
}

TEST(BusLogStream, SyncBytesOffTheWordGridAreNotASyncWord) {
  RecordingBuilder rec;
  rec.zeros(12);
  // 0x5A 0xA5 straddling two words (twice), and 0x5A at a word's first byte without 0xA5 after.
  rec.bytes(0x00, 0x5A).bytes(0xA5, 0x5A).bytes(0xA5, 0x00).bytes(0x5A, 0x00);  // words 13-16
  rec.message(at(10), 6, {});                                                   // words 17-32
  InProcessRun r(rec.data(), streamParameters());
  r.loop();
  EXPECT_EQ(r.consoleLines(),
            (std::vector<std::string>{rejection(12, 0, 0), dateLine(), listing(32, 6, " 0")}));
}

TEST(BusLogStream, SkippedPayloadOfEveryCountIsPassedOverExactly) {
  // The payloads are filled with the sync word, so a skip that stops one word short or long
  // finds a header in the wrong place. A count byte of 128 or more is a count of 128 to 255
  // words; the listing shows the byte as a signed number in I2.
  struct Case {
    int wordCount;
    const char* len;
  };
  const Case cases[] = {{0, " 0"},   {3, " 3"},   {32, "32"},  {100, "**"},
                        {128, "**"}, {200, "**"}, {247, "-9"}, {255, "-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wordCount);
    RecordingBuilder rec;
    rec.recordHeader(at(10)).messageHeader(6, static_cast<std::uint8_t>(c.wordCount));
    for (int i = 0; i < c.wordCount; ++i) rec.littleEndian(0xA55A);
    rec.message(at(11), 16, {});
    InProcessRun r(rec.data(), streamParameters());
    r.loop();
    EXPECT_EQ(r.consoleLines(), (std::vector<std::string>{dateLine(), listing(16, 6, c.len), dateLine(),
                                                          listing(16 + c.wordCount + 16, 16, " 0", 11)}));
    EXPECT_EQ(r.state().stats.messageCount, 2);
  }
}

TEST(BusLogStream, EveryKindOfMessageConsumesItsWholeWordCount) {
  // A navigation message and a time mark longer than the 32-word buffer, one with a count byte of
  // 200: all words are read, so the next record follows in step.
  struct Case {
    int sub;
    int wordCount;
    const char* len;
  };
  const Case cases[] = {{17, 40, "40"}, {17, 200, "**"}, {8, 40, "40"}, {8, 200, "**"}, {29, 200, "**"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sub << " " << c.wordCount);
    RecordingBuilder rec;
    std::vector<std::uint16_t> payload = c.sub == 8 ? timeMarkWords(100, 36000 * 16384) : NavWords{}.words();
    payload.resize(static_cast<std::size_t>(c.wordCount), 0x5AA5);  // sync bytes in the tail
    rec.message(at(10), static_cast<std::uint8_t>(c.sub), payload);
    rec.message(at(11), 6, {});
    InProcessRun r(rec.data(), streamParameters());
    r.loop();
    const auto lines = streamLines(r);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[1], listing(16, c.sub, c.len));
    EXPECT_EQ(lines.back(), listing(16 + c.wordCount + 16, 6, " 0", 11));
    EXPECT_EQ(r.state().stats.messageCount, 2);
  }
}

TEST(BusLogStream, EndOfRecordingEndsTheLoopWhereverItFalls) {
  // Every recording starts with one complete record (subaddress 6, no payload: words 1-16).
  struct Case {
    const char* where;
    std::function<void(RecordingBuilder&)> tail;
    std::vector<std::string> lines;
    std::int64_t messages, navMessages, timeMarks;
  };
  const std::vector<Case> cases = {
      {"after a whole record", [](RecordingBuilder&) {}, {dateLine(), listing(16, 6, " 0")}, 1, 0, 0},
      {"inside a record header",
       [](RecordingBuilder& b) { b.recordHeader(at(11)).cut(14); },
       {dateLine(), listing(16, 6, " 0")},
       1,
       0,
       0},
      {"inside the scan",
       [](RecordingBuilder& b) { b.zeros(15); },
       {dateLine(), listing(16, 6, " 0"), rejection(28, 0, 0)},
       1,
       0,
       0},
      {"inside a message header",
       [](RecordingBuilder& b) { b.recordHeader(at(11)).zeros(2); },
       {dateLine(), listing(16, 6, " 0"), dateLine()},
       1,
       0,
       0},
      {"inside a skipped payload",
       [](RecordingBuilder& b) { b.message(at(11), 6, repeated(4, 1), 10); },
       {dateLine(), listing(16, 6, " 0"), dateLine(), listing(32, 6, "10", 11)},
       2,
       0,
       0},
      {"inside a navigation payload",
       [](RecordingBuilder& b) {
         NavWords nav;
         nav.tag = 1000;
         auto words = nav.words();
         words.resize(10);
         b.message(at(11), 17, words, 32);
       },
       {dateLine(), listing(16, 6, " 0"), dateLine(), listing(32, 17, "32", 11)},
       2,
       1,
       0},
      {"inside a time-mark payload",
       [](RecordingBuilder& b) {
         auto words = timeMarkWords(1000, 36000 * 16384);
         words.resize(19);  // the GPS time's second word is missing
         b.message(at(11), 8, words, 32);
       },
       {dateLine(), listing(16, 6, " 0"), dateLine(), listing(32, 8, "32", 11)},
       2,
       0,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    RecordingBuilder rec;
    rec.message(at(10), 6, {});
    c.tail(rec);
    InProcessRun r(rec.data(), streamParameters());
    r.loop();
    EXPECT_EQ(r.consoleLines(), c.lines);
    const RunState& s = r.state();
    EXPECT_EQ(s.stats.messageCount, c.messages);
    EXPECT_EQ(s.stats.navMessageCount, c.navMessages);
    EXPECT_EQ(s.timeMark.count, c.timeMarks);
    // The message cut short is dropped: nothing of it is decoded and no sample is taken.
    EXPECT_EQ(s.nav.tag, 0.0);
    EXPECT_EQ(s.timeMark.gpsTime, 0.0);
    EXPECT_EQ(s.timeMark.tag, 0.0);
    EXPECT_TRUE(s.clock.firstSamplePending);
  }
}

TEST(BusLogStream, ListingStopsAfterNineteenMessages) {
  // No sample is ever taken (nothing of subaddress 17), so every good record writes a date line.
  RecordingBuilder rec;
  for (int i = 1; i <= 20; ++i) rec.message(at(10, 0, i), 16, {});
  InProcessRun r(rec.data(), streamParameters());
  r.loop();
  std::vector<std::string> expected;
  for (int i = 1; i <= 20; ++i) {
    expected.push_back(dateLine());
    if (i <= 19) expected.push_back(listing(16 * i, 16, " 0", 10, 0, i));
  }
  EXPECT_EQ(r.consoleLines(), expected);
  EXPECT_EQ(r.state().stats.messageCount, 20);
  EXPECT_EQ(r.state().stats.countSub16, 20);
}

TEST(BusLogStream, DateLineStopsWithTheRecordOfTheFirstSample) {
  RecordingBuilder rec;
  rec.message(at(10, 0, 1), 8, timeMarkWords(0, 36000 * 16384));
  rec.message(at(10, 0, 2), 8, timeMarkWords(15625, 36001 * 16384));
  NavWords nav;
  for (int i = 0; i < 3; ++i) {
    nav.tag = static_cast<std::uint16_t>(16000 + 1000 * i);
    rec.message(at(10, 1 + i, 3 + i), 17, nav.words());
  }
  InProcessRun r(rec.data(), streamParameters());
  r.loop();
  EXPECT_EQ(streamLines(r), (std::vector<std::string>{
                                dateLine(), listing(16, 8, "32", 10, 0, 1), dateLine(),
                                listing(64, 8, "32", 10, 0, 2), dateLine(), listing(112, 17, "32", 10, 1, 3),
                                listing(160, 17, "32", 10, 2, 4), listing(208, 17, "32", 10, 3, 5)}));
  // The start values are those of the third record, the one whose message gave the first sample.
  const RunStatistics& s = r.state().stats;
  EXPECT_EQ(s.startPcHour, 10);
  EXPECT_EQ(s.startPcMinute, 1);
  EXPECT_EQ(s.startPcTime, 0.0 + 10 + 1 * kMinute + 3 * kSecond + 0 * kMillisecond);
}

TEST(BusLogStream, ListingAndDateLineFieldsFromRawHeaderBytes) {
  // Written byte by byte, independent of the recording builder. Wanted 29, so the subaddress-17
  // messages are passed over.
  RecordingBuilder rec;
  auto header = [&](std::uint8_t hdr0, std::uint8_t hdr1, std::uint8_t hdr2, std::uint8_t hdr3,
                    std::uint8_t dat0, std::uint8_t dat1, std::uint8_t year, std::uint8_t month,
                    std::uint8_t hour, std::uint8_t minute, std::uint8_t second, std::uint8_t ms0,
                    std::uint8_t ms1, std::uint8_t tr0, std::uint8_t tr1) {
    rec.bytes(0x5A, 0xA5).bytes(0x5A, 0xA5).zeros(2);
    rec.bytes(hdr0, hdr1).bytes(hdr2, hdr3).zeros(1).bytes(dat0, dat1);
    rec.bytes(year, month).bytes(9, hour).bytes(minute, second).bytes(ms0, ms1);
    rec.bytes(tr0, tr1).bytes(17, 0).zeros(2);
  };
  // hdr 0x0001E240 = 123456 (word 5 the low half), dat 0xFFFB = -5, 2008-10, 13:07:09.250,
  // word 1 of the message header 0xFF 0x01: "T" (b2 alone decides).
  header(0x40, 0xE2, 0x01, 0x00, 0xFB, 0xFF, 8, 10, 13, 7, 9, 0xFA, 0x00, 0xFF, 0x01);
  // hdr 0xFFFFFFFE = -2, dat 0xA55A = -23206, year byte 200 = -56 (1944), month 12, hour byte
  // 0xF0 = -16, 59 min, 0 s, millisecond 0xFFFF = -1; message word 1 0x01 0x02: "R".
  header(0xFE, 0xFF, 0xFF, 0xFF, 0x5A, 0xA5, 200, 12, 0xF0, 59, 0, 0xFF, 0xFF, 0x01, 0x02);
  InProcessRun r(rec.data(), streamParameters(29));
  r.loop();
  EXPECT_EQ(r.consoleLines(), (std::vector<std::string>{
                                  " hdr date: 2008 10  9 firstday  9, wanted subadr: 29",
                                  " hdr  123456 dat      -5 time  13  7  9.250 sub T 17 len  0 rec       16",
                                  " hdr date: 1944 12  9 firstday  9, wanted subadr: 29",
                                  " hdr      -2 dat  -23206 time -16 59  0. -1 sub R 17 len  0 rec       32",
                              }));
  // Bytes of 128 or more enter the PC time as negative numbers.
  EXPECT_EQ(r.state().clock.currentTime, 0.0 + -16 + 59 * kMinute + 0 * kSecond + -1 * kMillisecond);
}

TEST(BusLogStream, TransmitFlagIsTheSecondByteOfTheFirstMessageWord) {
  struct Case {
    std::uint8_t b1, b2;
    char flag;
  };
  const Case cases[] = {
      {0x00, 0x01, 'T'}, {0xFF, 0x01, 'T'}, {0x01, 0x00, 'R'}, {0x00, 0x02, 'R'}, {0x00, 0xFF, 'R'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.b1} << " " << int{c.b2});
    RecordingBuilder rec;
    rec.recordHeader(at(10)).bytes(c.b1, c.b2).bytes(6, 0).zeros(2);
    InProcessRun r(rec.data(), streamParameters());
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.state().message.transmitReceive, c.flag);
  }
}

TEST(BusLogStream, PcTimeFromTheStamp) {
  // Added from left to right; above 36 h, 24 h come off once.
  struct Case {
    int hour, minute, second, ms;
    double pcTime;
  };
  const Case cases[] = {
      {10, 30, 15, 500, 0.0 + 10 + 30 * kMinute + 15 * kSecond + 500 * kMillisecond},
      {23, 59, 59, 999, 0.0 + 23 + 59 * kMinute + 59 * kSecond + 999 * kMillisecond},
      {36, 0, 0, 0, 36.0},  // not above 36
      {36, 0, 0, 1, (0.0 + 36 + 0 * kMinute + 0 * kSecond + 1 * kMillisecond) - 24},
      {60, 0, 0, 0, 36.0},  // only once
      {100, 0, 0, 0, 76.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hour);
    RecordingBuilder rec;
    rec.message(at(c.hour, c.minute, c.second, c.ms), 6, {});
    InProcessRun r(rec.data(), streamParameters());
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.state().clock.currentTime, c.pcTime);
    EXPECT_EQ(r.state().clock.dayOffsetHours, 0.0);
  }
}

TEST(BusLogStream, FirstDayFollowsTheHeadersUntilFiveNavigationMessages) {
  struct Msg {
    int sub, day;
  };
  struct Case {
    const char* name;
    std::vector<Msg> before;
    int day, hour;  // of the last record, a subaddress-6 message
    int firstDay;
    double dayOffset, pcTime;
  };
  const std::vector<Msg> five17(5, {17, 9});
  const std::vector<Msg> four17(4, {17, 9});
  const std::vector<Msg> five29(5, {29, 9});
  std::vector<Msg> fourEach(4, {17, 9});
  fourEach.insert(fourEach.end(), 4, {29, 9});
  std::vector<Msg> fifthOnDay10 = four17;
  fifthOnDay10.push_back({17, 10});
  const std::vector<Case> cases = {
      {"five of 17 freeze it; 24 + 13 > 36", five17, 10, 13, 9, 24.0, 13.0},
      {"frozen, 24 + 11 stays", five17, 10, 11, 9, 24.0, 35.0},
      {"five of 29 freeze it", five29, 10, 13, 9, 24.0, 13.0},
      {"four of 17 do not", four17, 10, 13, 10, 0.0, 13.0},
      {"four of each do not", fourEach, 10, 13, 10, 0.0, 13.0},
      {"the fifth header itself still sets it", fifthOnDay10, 11, 13, 10, 24.0, 13.0},
      {"a change of month once frozen", std::vector<Msg>(5, {17, 31}), 1, 10, 31, -720.0, -710.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingBuilder rec;
    for (const Msg& m : c.before) rec.message(at(10, 0, 0, 0, m.day), static_cast<std::uint8_t>(m.sub), {});
    rec.message(at(c.hour, 0, 0, 0, c.day), 6, {});
    InProcessRun r(rec.data(), streamParameters(17));
    for (std::size_t i = 0; i <= c.before.size(); ++i) ASSERT_TRUE(r.next());
    const RunClock& clock = r.state().clock;
    EXPECT_EQ(clock.firstDay, c.firstDay);
    EXPECT_EQ(clock.dayOffsetHours, c.dayOffset);
    EXPECT_EQ(clock.currentTime, c.pcTime);
    EXPECT_EQ(r.consoleLines()[2 * c.before.size()], dateLine(c.day, c.firstDay, 17));
  }
}

TEST(BusLogStream, RejectedHeaderStillSetsDayHourAndFirstDay) {
  // The last header of the recording is rejected (sync1 0) and the scan after it finds nothing.
  struct Case {
    int navMessages;
    int firstDay;
  };
  for (const Case c : {Case{0, 12}, Case{5, 9}}) {
    SCOPED_TRACE(c.navMessages);
    RecordingBuilder rec;
    rec.message(at(10), 6, {});
    for (int i = 0; i < c.navMessages; ++i) rec.message(at(10), 17, {});
    PcStamp bad = at(7, 30, 0, 0, 12);
    bad.month = 3;
    rec.recordHeader(bad, 0x0000, 0xA55A);
    InProcessRun r(rec.data(), streamParameters(29));
    r.loop();
    const RunState& s = r.state();
    EXPECT_EQ(s.clock.firstDay, c.firstDay);
    EXPECT_EQ(s.record.day, 12);
    EXPECT_EQ(s.record.hour, 7);
    EXPECT_EQ(s.record.month, 10);  // nothing else of the rejected header is taken
    EXPECT_EQ(s.record.minute, 0);
    EXPECT_EQ(s.clock.currentTime, 10.0);
    EXPECT_EQ(r.consoleLines().back(), rejection(16 * (1 + c.navMessages) + 12, 0, -23206));
  }
}

TEST(BusLogStream, CountsPerSubaddress) {
  // Every message behind a good header counts; 17 and 29 are counted whichever is wanted.
  const int subs[] = {6, 6, 8, 16, 16, 16, 17, 29, 29, 5, 0, 0xFF, 127, 7, 18, 28, 30};
  RecordingBuilder rec;
  for (int sub : subs) rec.message(at(10), static_cast<std::uint8_t>(sub), {});
  InProcessRun r(rec.data(), streamParameters(17));
  r.loop();
  const RunStatistics& s = r.state().stats;
  EXPECT_EQ(s.messageCount, 17);
  EXPECT_EQ(s.countSub6, 2);
  EXPECT_EQ(s.countSub8, 1);
  EXPECT_EQ(s.countSub16, 3);
  EXPECT_EQ(s.countSub17, 1);
  EXPECT_EQ(s.countSub29, 2);
  EXPECT_EQ(s.navMessageCount, 1);
  EXPECT_EQ(r.state().timeMark.count, 1);
}

TEST(BusLogStream, ConsoleLineDueFromTheNavigationCountBeforeThisMessage) {
  struct Case {
    std::int64_t navMessages;
    bool due;
  };
  const Case cases[] = {{0, false}, {1, true}, {2, false}, {30000, false}, {30001, true}, {60001, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.navMessages);
    RecordingBuilder rec;
    rec.message(at(10), 17, {});
    InProcessRun r(rec.data(), streamParameters());
    r.state().stats.navMessageCount = c.navMessages;
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.state().clock.consoleLineDue, c.due);
  }
}

TEST(BusLogStream, OddLengthGivesALastWordWithSecondByteZero) {
  // A 25-word navigation payload whose last word, the height, is stored as 0x01 0xFF with the
  // 0xFF cut off: it reads as 0x01 0x00 = 256 steps. Once at the start of the recording, once in
  // a second read block after one full of 0xFF bytes.
  NavWords nav;
  nav.h = 0x01FF;
  auto words = nav.words();
  words.resize(25);
  for (const std::int64_t filler : {std::int64_t{0}, kBlockWords}) {
    SCOPED_TRACE(filler);
    RecordingBuilder rec;
    for (std::int64_t i = 0; i < filler; ++i) rec.bytes(0xFF, 0xFF);
    rec.message(at(10), 17, words);
    rec.cut(1);
    InProcessRun r(rec.data(), streamParameters());
    r.loop();
    EXPECT_EQ(streamLines(r).back(), listing(filler + 16, 17, "25"));
    EXPECT_EQ(r.state().stats.navMessageCount, 1);
    EXPECT_FALSE(r.state().clock.firstSamplePending);  // decoded and handed on as a sample
    EXPECT_EQ(r.state().nav.h, 256 * 1.2192000150680542);
  }
}

TEST(BusLogStream, AnotherWantedSubaddressGoesToTheSampleStageWithItsPayloadUnread) {
  // Wanted 6. The next record header is read from the first payload word of the subaddress-6
  // message (words 17-28: 0x1111 0x2222 ...) and rejected; the scan from word 29 misses the
  // record at word 20 and finds the one at word 36.
  RecordingBuilder rec;
  rec.message(at(10), 6, {0x1111, 0x2222, 0x3333});  // words 1-19
  rec.message(at(10), 16, {});                       // words 20-35
  rec.message(at(11), 29, {});                       // words 36-51
  InProcessRun r(rec.data(), streamParameters(6));
  r.loop();
  // No date line for the third record: the sample stage ran and ended firstSamplePending.
  EXPECT_EQ(r.consoleLines(),
            (std::vector<std::string>{dateLine(9, 9, 6), listing(16, 6, " 3"), rejection(28, 4369, 8738),
                                      listing(51, 29, " 0", 11)}));
  const RunState& s = r.state();
  EXPECT_FALSE(s.clock.firstSamplePending);
  EXPECT_EQ(s.stats.navMessageCount, 0);  // nothing decoded
  EXPECT_EQ(s.stats.messageCount, 2);
  EXPECT_EQ(s.stats.countSub6, 1);
  EXPECT_EQ(s.stats.countSub16, 0);
  EXPECT_EQ(s.stats.countSub29, 1);
}

TEST(BusLogStream, RunWanting29NeverDecodes17) {
  RecordingBuilder rec;
  rec.message(at(10), 8, timeMarkWords(0, 36000 * 16384));
  NavWords nav;
  for (int i = 1; i <= 6; ++i) {
    nav.tag = static_cast<std::uint16_t>(100 * i);
    rec.message(at(10), 17, nav.words());
  }
  {
    InProcessRun r(rec.data(), streamParameters(29));
    r.loop();
    const RunState& s = r.state();
    EXPECT_EQ(s.stats.countSub17, 6);
    EXPECT_EQ(s.stats.navMessageCount, 0);
    EXPECT_EQ(s.nav.tag, 0.0);
    EXPECT_TRUE(s.clock.firstSamplePending);
    EXPECT_EQ(s.timeMark.count, 1);  // time marks are decoded whatever is wanted
    EXPECT_EQ(s.timeMark.gpsTime, (36000 * 16384) * (131072.0 / 2147483647));
  }
  nav.tag = 700;
  rec.message(at(10), 29, nav.words());
  InProcessRun r(rec.data(), streamParameters(29));
  r.loop();
  EXPECT_EQ(r.state().stats.navMessageCount, 1);
  EXPECT_EQ(r.state().nav.tag, 700 * kTagStep);
  EXPECT_EQ(r.state().nav.prevTag, 0.0);
}

TEST(BusLogStream, RecordsAcrossTheReadBlockBoundary) {
  // Zeros, then two records: the first header is rejected and the scan runs into the second
  // block. The cases put the message header, the record header and the sync word itself across
  // or next to the boundary after word 2^19.
  const std::int64_t zeroWords[] = {kBlockWords - 14, kBlockWords - 5, kBlockWords - 1, kBlockWords,
                                    kBlockWords + 3};
  for (const std::int64_t zeros : zeroWords) {
    SCOPED_TRACE(zeros);
    RecordingBuilder rec;
    rec.zeros(static_cast<std::size_t>(zeros));
    rec.message(at(10), 6, {});
    rec.message(at(11), 16, {});
    InProcessRun r(rec.data(), streamParameters());
    r.loop();
    EXPECT_EQ(r.consoleLines(),
              (std::vector<std::string>{rejection(12, 0, 0), dateLine(), listing(zeros + 16, 6, " 0"),
                                        dateLine(), listing(zeros + 32, 16, " 0", 11)}));
  }
}

TEST(BusLogStream, ManySkippedRecordsAcrossReadBlocks) {
  // 2000 records of 271 words (a count byte of 255) fill more than a read block; their payloads
  // hold the sync word, so a skip out of step would find headers in the payloads.
  constexpr int kRecords = 2000;
  RecordingBuilder rec;
  for (int i = 0; i < kRecords; ++i) {
    rec.recordHeader(at(10, i / 60 % 60, i % 60)).messageHeader(6, 255);
    for (int w = 0; w < 255; ++w) rec.littleEndian(0xA55A);
  }
  ASSERT_GT(rec.wordCount(), static_cast<std::size_t>(kBlockWords));
  InProcessRun r(rec.data(), streamParameters());
  r.loop();
  EXPECT_EQ(r.state().stats.messageCount, kRecords);
  EXPECT_EQ(r.state().stats.countSub6, kRecords);
  const auto lines = r.consoleLines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRecords + 19));  // a date line each, 19 listed
  EXPECT_EQ(lines.back(), dateLine());
  EXPECT_EQ(lines[37], listing(271 * 18 + 16, 6, "-1", 10, 0, 18));
  const int last = kRecords - 1;
  EXPECT_EQ(r.state().clock.currentTime,
            0.0 + 10 + (last / 60 % 60) * kMinute + (last % 60) * kSecond + 0 * kMillisecond);
}

}  // namespace
}  // namespace vantrix::testing
