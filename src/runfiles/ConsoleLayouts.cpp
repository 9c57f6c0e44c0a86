/*
 * Describes the console lines of a run column by column, so that the reader can recognise a line
 * and cut it into fields. An array lists a line from left to right, a FixedLayout is built from it
 * once, and the accessors return references to these shared constants. parseConsoleLog picks
 * values by an index that counts value columns only, so widths and order here must change together
 * with that code.
 */
#include "runfiles/ConsoleLayouts.h"

namespace vantrix::runfiles {
namespace {

// The name has 36 columns while RunSetup holds 72 characters, so a longer name cannot be read back
// whole. The interval fits up to 99.99; 100.00 needs six columns and leaves the log without an
// interval.
constexpr LayoutItem kBanner[] = {literal(" data output at:"),
                                  fixed(5, 2, "output_interval_s", "s", "output interval"),
                                  literal(" sec, EGI file: "), text(36, "recording")};

// The date of day zero comes from fields 0, 1 and 3; field 2, the header's own day, only has to
// match. A value column added before first_day would shift that index.
constexpr LayoutItem kHeaderDate[] = {literal(" hdr date: "),      integer(4, "year"),
                                      integer(3, "month"),         integer(3, "day"),
                                      literal(" firstday"),        integer(3, "first_day"),
                                      literal(", wanted subadr:"), integer(3, "wanted_subaddress")};

// Field 0 places the gap in time and field 4 is its length. 1000.000 needs eight columns, so such
// a gap reads as stars and its event carries NaN.
constexpr LayoutItem kGpsGap[] = {literal(" gps time gap: "),
                                  fixed(9, 5, "gps_time_h", "h", "GPS time"),
                                  integer(4, "hour"),
                                  integer(3, "minute"),
                                  integer(3, "second"),
                                  literal(", sec:"),
                                  fixed(7, 3, "gap_s", "s", "gap")};

// The widths add up to 80 columns. The three fom digits have no blanks between them, so only the
// column tells them apart. From 100 hours on the time needs ten columns, and a starred time does
// not move the reader's latest time.
constexpr LayoutItem kSample[] = {literal(" "),
                                  fixed(9, 6, "time_h", "h", "time"),
                                  fixed(10, 5, "lat_deg", "deg", "lat"),
                                  fixed(11, 5, "lon_deg", "deg", "lon"),
                                  fixed(8, 1, "height_m", "m", "height"),
                                  fixed(6, 1, "pitch_deg", "deg", "pitch"),
                                  fixed(6, 1, "roll_deg", "deg", "roll"),
                                  fixed(7, 1, "heading_deg", "deg", "heading"),
                                  literal(" "),
                                  text(3, "mode_text"),
                                  literal(" "),
                                  integer(1, "fom1"),
                                  integer(1, "fom2"),
                                  integer(1, "fom3"),
                                  integer(5, "mode"),
                                  fixed(9, 1, "egi2utc_s", "s", "egi2utc")};

// Summary items also carry a unit and a label, which findSummary copies into the SummaryField; an
// empty unit only fills the place before the label.
constexpr LayoutItem kSummaryDate[] = {literal(" Date: "), integer(4, "year", "", "Year"),
                                       integer(3, "month", "", "Month"), integer(3, "day", "", "Day")};
// RunSummary::find returns the first field with a name, so names must stay distinct across all six
// lines, as start_pc_hour and start_gps_hour are.
constexpr LayoutItem kSummaryPcTimes[] = {literal(" Start pc time  "),
                                          integer(2, "start_pc_hour", "h", "Start PC time, hour"),
                                          literal(":"),
                                          integer(2, "start_pc_minute", "min", "Start PC time, minute"),
                                          literal(", stop "),
                                          integer(2, "stop_hour", "h", "Stop (last header), hour"),
                                          literal(":"),
                                          integer(2, "stop_minute", "min", "Stop (last header), minute"),
                                          literal(", duration:"),
                                          fixed(7, 2, "duration_min", "min", "Duration"),
                                          literal(" min")};
constexpr LayoutItem kSummaryGpsTimes[] = {
    literal(" Start GPS time "),
    integer(2, "start_gps_hour", "h", "Start GPS time, hour"),
    literal(":"),
    integer(2, "start_gps_minute", "min", "Start GPS time, minute"),
    literal(", nav "),
    integer(2, "nav_start_hour", "h", "Navigation mode from, hour"),
    literal(":"),
    integer(2, "nav_start_minute", "min", "Navigation mode from, minute")};
constexpr LayoutItem kSummaryCounts[] = {literal(" Total records read:"),
                                         integer(8, "total_records", "", "Total records read"),
                                         literal(", wanted type read:"),
                                         integer(8, "wanted_type_read", "", "Wanted type read"),
                                         literal(", output:"),
                                         integer(8, "output_steps", "", "Output steps")};
// The counts stand in the order in which the literal lists the subaddresses.
constexpr LayoutItem kSummarySubaddresses[] = {literal(" No of recs subadr 6,8,16,17,29: "),
                                               integer(8, "count_sub6", "", "Records of subaddress 6"),
                                               integer(8, "count_sub8", "", "Records of subaddress 8"),
                                               integer(8, "count_sub16", "", "Records of subaddress 16"),
                                               integer(8, "count_sub17", "", "Records of subaddress 17"),
                                               integer(8, "count_sub29", "", "Records of subaddress 29")};
constexpr LayoutItem kSummaryRate[] = {literal(" Average logging rate:"),
                                       fixed(5, 1, "logging_rate_hz", "Hz", "Average logging rate"),
                                       literal(" Hz, max time break:"),
                                       fixed(8, 2, "max_time_break_s", "s", "Largest time break"),
                                       literal(" sec at "),
                                       fixed(9, 6, "max_time_break_at_h", "h", "Largest time break at")};

const FixedLayout kBannerLayout(kBanner);
const FixedLayout kHeaderDateLayout(kHeaderDate);
const FixedLayout kGpsGapLayout(kGpsGap);
const FixedLayout kSampleLayout(kSample);
// findSummary tests element n against the line n + 1 places after the empty one, so this must stay
// the printed order.
const std::array<FixedLayout, 6> kSummaryLayouts = {
    FixedLayout(kSummaryDate),   FixedLayout(kSummaryPcTimes),      FixedLayout(kSummaryGpsTimes),
    FixedLayout(kSummaryCounts), FixedLayout(kSummarySubaddresses), FixedLayout(kSummaryRate)};

}  // namespace

const FixedLayout& bannerLayout() { return kBannerLayout; }
const FixedLayout& headerDateLayout() { return kHeaderDateLayout; }
const FixedLayout& gpsGapLayout() { return kGpsGapLayout; }
const FixedLayout& sampleLineLayout() { return kSampleLayout; }
const std::array<FixedLayout, 6>& summaryLayouts() { return kSummaryLayouts; }

}  // namespace vantrix::runfiles
