// Every described line of the program, for whoever needs them all (the readers' table of layouts,
// vantrix-report --describe, tests): visit.template operator()<Line>() for each, the three files
// first, then the console's lines in the order they can appear.
#pragma once

#include "lines/ConsoleLines.h"
#include "lines/FileLines.h"

namespace vantrix::lines {

template <typename Visit>
constexpr void forEachLine(Visit&& visit) {
  visit.template operator()<kCoordinatesLine>();
  visit.template operator()<kVelocityLine>();
  visit.template operator()<kVerticalTestLine>();
  visit.template operator()<kBannerTitleLine>();
  visit.template operator()<kBannerLine>();
  visit.template operator()<kHeaderDateLine>();
  visit.template operator()<kListingLine>();
  visit.template operator()<kGpsGapLine>();
  visit.template operator()<kConsoleSampleLine>();
  visit.template operator()<kSummaryEmptyLine>();
  visit.template operator()<kSummaryDateLine>();
  visit.template operator()<kSummaryPcTimesLine>();
  visit.template operator()<kSummaryGpsTimesLine>();
  visit.template operator()<kSummaryCountsLine>();
  visit.template operator()<kSummarySubaddressesLine>();
  visit.template operator()<kSummaryRateLine>();
}

}  // namespace vantrix::lines
