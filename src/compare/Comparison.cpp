/*
 * Words a verdict, prints a difference at its column's precision, and reduces the verdicts of the
 * files to one for the run.
 */
#include "compare/Comparison.h"

#include <cstdio>

namespace vantrix::compare {

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Identical: return "identical";
    case Verdict::WithinTolerance: return "within tolerance";
    case Verdict::Differs: return "differs";
    case Verdict::AbsentInBoth: return "absent in both";
    case Verdict::NotCompared: return "not compared";
  }
  return "?";
}

// Rounding hides binary noise: 0.3 - 0.1 with one decimal gives "0.2".
std::string formatDifference(double difference, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, difference);
  return text;
}

Verdict RunComparison::overall() const {
  Verdict result = Verdict::Identical;
  for (const FileComparison& file : files) {
    if (file.verdict == Verdict::Differs) return Verdict::Differs;
    // No return here, since a later file may still differ. AbsentInBoth and NotCompared change
    // nothing.
    if (file.verdict == Verdict::WithinTolerance) result = Verdict::WithinTolerance;
  }
  return result;
}

}  // namespace vantrix::compare
