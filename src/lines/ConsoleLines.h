// The console lines of a run, in the order they can appear: the banner, a rejection line for each
// rejected record header, the date line and the listing of the first messages, a line for each
// gap in GPS time, the sample lines with the column header once, and the run summary. Every line
// starts with one blank.
#pragma once

#include <array>
#include <string_view>

#include "lines/LineDescription.h"

namespace vantrix::lines {

// No field in the notation, so the column list is empty.
inline constexpr LineDescription kBannerTitleLine{"banner title", R"(" --- VANTRIX ---")", {}};

// EGI: the embedded GPS/INS navigation unit whose bus traffic the recording holds.
inline constexpr Column kBannerColumns[] = {
    {"output_interval_s", "s", "output interval", "output interval of the dialog"},
    {"recording", "", "recording", "recording's name from the dialog (its first 36 characters)"},
};
// The two fields take the two columns in order; quoted texts take none. A36 matches the 36
// characters the recording's name is cut to, so a change to one needs the other. F5.2 holds
// intervals up to 99.99 s.
inline constexpr LineDescription kBannerLine{"banner", R"(" data output at:", F5.2, " sec, EGI file: ", A36)",
                                             kBannerColumns};

// The rejection line is a list line (writeList): these texts, then the word number, then the two
// sync words of the rejected header, as integers without padding.
inline constexpr std::string_view kRejectionText = "*** rechdr not ok, irec=";
// The comma and blank belong to this text because the integers come without padding: word number
// 812 gives "irec=812, hdr=" and then the sync words.
inline constexpr std::string_view kRejectionSyncText = ", hdr=";

inline constexpr Column kHeaderDateColumns[] = {
    {"year", "", "", "year of the record header"},
    {"month", "", "", "month of the record header"},
    {"day", "", "", "day of the record header"},
    {"first_day", "", "", "day of the month the run's sample times count from"},
    {"wanted_subaddress", "", "", "navigation subaddress of the dialog"},
};
// I3 leaves a blank before a day or month of two digits, which keeps the numbers apart without
// separators: 2024, 3, 7 prints as "2024  3  7".
inline constexpr LineDescription kHeaderDateLine{
    "header date", R"(" hdr date: ", I4, I3, I3, " firstday", I3, ", wanted subadr:", I3)",
    kHeaderDateColumns};

// The order is that of the fields in kListingLine, where the "." between second and millisecond is
// text and has no column here.
inline constexpr Column kListingColumns[] = {
    {"hdr", "", "", "record header words 5 and 6"},
    {"dat", "", "", "record header word 8"},
    {"hour", "h", "", "PC time stamp, hour"},
    {"minute", "min", "", "PC time stamp, minute"},
    {"second", "s", "", "PC time stamp, second"},
    {"millisecond", "ms", "", "PC time stamp, millisecond"},
    {"transmit_receive", "", "", "T for a transmitted message, R for a received one"},
    {"subaddress", "", "", "message subaddress"},
    {"word_count", "", "", "payload words of the message"},
    {"word_number", "", "", "number of the message header's last word in the recording"},
};
// The milliseconds are padded with blanks, not zeros: 42 s and 7 ms print as " 42.  7", which
// means 42.007 s. Read the part after the point as a whole number, not as a decimal fraction.
inline constexpr LineDescription kListingLine{
    "listing",
    R"(" hdr", I8, " dat", I8, " time ", I3, I3, I3, ".", I3, " sub ", A1, I3, " len ", I2, " rec ", I8)",
    kListingColumns};

// One time given twice, as decimal hours and split up, followed by the step that led to it. The
// time is the one after the gap, so the gap began gap_s earlier.
inline constexpr Column kGpsGapColumns[] = {
    {"gps_time_h", "h", "GPS time", "GPS time of day after the gap"},
    {"hour", "", "", "the same time: hour"},
    {"minute", "", "", "minute"},
    {"second", "", "", "second"},
    {"gap_s", "s", "gap", "step of GPS time between the two time marks"},
};
// I3.2 means at least two digits in three places, so minute and second keep their zeros: 13.5 h
// prints as " 13.50000  13 30 00".
inline constexpr LineDescription kGpsGapLine{
    "gps time gap", R"(" gps time gap: ", F9.5, I4, I3.2, I3.2, ", sec:", F7.3)", kGpsGapColumns};

// The three figures of merit are separate columns although they print as one group: 1, 2, 3 appear
// as "123".
inline constexpr Column kConsoleSampleColumns[] = {
    {"time_h", "h", "time", "sample time"},
    {"lat_deg", "deg", "lat", "latitude"},
    {"lon_deg", "deg", "lon", "longitude"},
    {"height_m", "m", "height", "height"},
    {"pitch_deg", "deg", "pitch", "pitch"},
    {"roll_deg", "deg", "roll", "roll"},
    {"heading_deg", "deg", "heading", "heading"},
    {"mode_text", "", "mode_text", "mode of the status word: nrf, nav, alg, sha, ala, sby or unk"},
    {"fom1", "", "", "figure of merit, first digit (* beyond 9)"},
    {"fom2", "", "", "figure of merit, second digit"},
    {"fom3", "", "", "figure of merit, third digit"},
    {"mode", "", "", "mode word"},
    {"egi2utc_s", "s", "egi2utc", "GPS time of day minus the unit's unrolled time tag"},
};
inline constexpr LineDescription kConsoleSampleLine{
    "sample", R"(" ", F9.6, F10.5, F11.5, F8.1, F6.1, F6.1, F7.1, " ", A3, " ", I1, I1, I1, I5, F9.1)",
    kConsoleSampleColumns};

// The column header is a list line (writeList) of these two texts, which run together: the labels
// end in the last columns of the sample line's fields they name.
inline constexpr std::string_view kColumnHeaderTexts[] = {
    "   thr        lat        lon        h   pitch  roll", "   hdg     FOM mode  egi2utc"};

// The run summary: an empty line and six lines.
inline constexpr LineDescription kSummaryEmptyLine{"summary start", "", {}};

// Taken from the last record header, so after a recording that passes midnight it can be later
// than the date in kHeaderDateLine.
inline constexpr Column kSummaryDateColumns[] = {
    {"year", "", "Year", "date of the last record header: year"},
    {"month", "", "Month", "month"},
    {"day", "", "Day", "day"},
};
inline constexpr LineDescription kSummaryDateLine{"summary date", R"(" Date: ", I4, I3, I3)",
                                                  kSummaryDateColumns};

// Start and stop are cut to hour and minute while the duration keeps its fraction, so the two need
// not agree exactly: 9:05 to 10:20 can go with 75.50 min.
inline constexpr Column kSummaryPcTimeColumns[] = {
    {"start_pc_hour", "h", "Start PC time, hour", "PC time at the first sample: hour"},
    {"start_pc_minute", "min", "Start PC time, minute", "minute"},
    {"stop_hour", "h", "Stop (last header), hour", "PC time of the last record header: hour"},
    {"stop_minute", "min", "Stop (last header), minute", "minute"},
    {"duration_min", "min", "Duration", "PC time from the first sample to the last record header"},
};
// I2 pads with a blank, so five past nine prints as " 9: 5".
inline constexpr LineDescription kSummaryPcTimesLine{
    "summary pc times",
    R"(" Start pc time  ", I2, ":", I2, ", stop ", I2, ":", I2, ", duration:", F7.2, " min")",
    kSummaryPcTimeColumns};

// These are GPS times, unlike the PC times of the line before, so don't subtract one line's values
// from the other's. Navigation start equals the start when the first sample is already in
// navigation mode.
inline constexpr Column kSummaryGpsTimeColumns[] = {
    {"start_gps_hour", "h", "Start GPS time, hour", "sample time of the first sample: hour"},
    {"start_gps_minute", "min", "Start GPS time, minute", "minute"},
    {"nav_start_hour", "h", "Navigation mode from, hour",
     "sample time of the first sample in navigation mode: hour"},
    {"nav_start_minute", "min", "Navigation mode from, minute", "minute"},
};
inline constexpr LineDescription kSummaryGpsTimesLine{
    "summary gps times", R"(" Start GPS time ", I2, ":", I2, ", nav ", I2, ":", I2)", kSummaryGpsTimeColumns};

// The second count is a part of the first. The third counts output steps, not messages, so it
// follows the output interval as well.
inline constexpr Column kSummaryCountColumns[] = {
    {"total_records", "", "Total records read", "messages read"},
    {"wanted_type_read", "", "Wanted type read", "navigation messages of the wanted subaddress"},
    {"output_steps", "", "Output steps",
     "output steps (lines of vantrix.coo, with those before the start time)"},
};
inline constexpr LineDescription kSummaryCountsLine{
    "summary counts", R"(" Total records read:", I8, ", wanted type read:", I8, ", output:", I8)",
    kSummaryCountColumns};

// The order must stay that of the numbers 6,8,16,17,29 in the notation of
// kSummarySubaddressesLine, which are plain text there; swapping two entries here would put a
// count under the wrong subaddress.
inline constexpr Column kSummarySubaddressColumns[] = {
    {"count_sub6", "", "Records of subaddress 6", "messages of subaddress 6"},
    {"count_sub8", "", "Records of subaddress 8", "messages of subaddress 8 (time marks)"},
    {"count_sub16", "", "Records of subaddress 16", "messages of subaddress 16"},
    {"count_sub17", "", "Records of subaddress 17", "messages of subaddress 17 (navigation)"},
    {"count_sub29", "", "Records of subaddress 29", "messages of subaddress 29 (navigation)"},
};
// 5I8 is one field repeated, so it takes all five columns.
inline constexpr LineDescription kSummarySubaddressesLine{
    "summary subaddresses", R"(" No of recs subadr 6,8,16,17,29: ", 5I8)", kSummarySubaddressColumns};

// The rate is a mean over the run: 36000 wanted messages in 30 minutes give 20.0 Hz. The break's
// time is its end: a break of 36 s (0.01 h) shown at 12.510000 began at 12.500000.
inline constexpr Column kSummaryRateColumns[] = {
    {"logging_rate_hz", "Hz", "Average logging rate", "wanted navigation messages per second of the run"},
    {"max_time_break_s", "s", "Largest time break", "largest time between two output steps"},
    {"max_time_break_at_h", "h", "Largest time break at", "time at the end of the largest break"},
};
// The time has the F9.6 of the sample line's first field, so the two can be compared digit by
// digit.
inline constexpr LineDescription kSummaryRateLine{
    "summary rate", R"(" Average logging rate:", F5.1, " Hz, max time break:", F8.2, " sec at ", F9.6)",
    kSummaryRateColumns};

// The summary's six lines that carry values, in order.
inline constexpr std::array<const LineDescription*, 6> kSummaryLines = {
    &kSummaryDateLine,   &kSummaryPcTimesLine,      &kSummaryGpsTimesLine,
    &kSummaryCountsLine, &kSummarySubaddressesLine, &kSummaryRateLine};

// Checked while compiling, so a description that fails stops the build. A new description has to
// be added here and to forEachLine() by hand. The rejection line and the column header are plain
// texts for writeList and have no description to check.
static_assert(wellDescribed<kBannerTitleLine>() && wellDescribed<kBannerLine>() &&
              wellDescribed<kHeaderDateLine>() && wellDescribed<kListingLine>() &&
              wellDescribed<kGpsGapLine>() && wellDescribed<kConsoleSampleLine>() &&
              wellDescribed<kSummaryEmptyLine>() && wellDescribed<kSummaryDateLine>() &&
              wellDescribed<kSummaryPcTimesLine>() && wellDescribed<kSummaryGpsTimesLine>() &&
              wellDescribed<kSummaryCountsLine>() && wellDescribed<kSummarySubaddressesLine>() &&
              wellDescribed<kSummaryRateLine>());

}  // namespace vantrix::lines
