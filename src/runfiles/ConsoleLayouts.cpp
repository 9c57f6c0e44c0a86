/*
 * Keeps one layout for each console line that carries values and hands it out by reference, for
 * matching lines and cutting them into fields.
 */
#include "runfiles/ConsoleLayouts.h"

#include "lines/ConsoleLines.h"

namespace vantrix::runfiles {
namespace {

// ConsoleReader::add takes fields by position, such as fields[4] of the gap line for its seconds,
// so reordering a described line's columns shifts what it reads.
const FixedLayout kBannerLayout = describedLayout<lines::kBannerLine>();
const FixedLayout kHeaderDateLayout = describedLayout<lines::kHeaderDateLine>();
const FixedLayout kGpsGapLayout = describedLayout<lines::kGpsGapLine>();
const FixedLayout kSampleLayout = describedLayout<lines::kConsoleSampleLine>();
// Printed order matters: findSummary matches entry n against the n-th line after the blank one.
const std::array<FixedLayout, 6> kSummaryLayouts = {
    describedLayout<lines::kSummaryDateLine>(),         describedLayout<lines::kSummaryPcTimesLine>(),
    describedLayout<lines::kSummaryGpsTimesLine>(),     describedLayout<lines::kSummaryCountsLine>(),
    describedLayout<lines::kSummarySubaddressesLine>(), describedLayout<lines::kSummaryRateLine>()};

}  // namespace

const FixedLayout& bannerLayout() { return kBannerLayout; }
const FixedLayout& headerDateLayout() { return kHeaderDateLayout; }
const FixedLayout& gpsGapLayout() { return kGpsGapLayout; }
const FixedLayout& sampleLineLayout() { return kSampleLayout; }
const std::array<FixedLayout, 6>& summaryLayouts() { return kSummaryLayouts; }

}  // namespace vantrix::runfiles
