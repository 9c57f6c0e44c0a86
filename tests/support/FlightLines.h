// Console lines of whole runs that follow directly from the record layout, for the expected
// output of flight tests: the listing line and the date line of a record.
#pragma once

#include <string>

namespace vantrix::testing {

// Right-aligned in `width` columns (the value always fits in these tests).
inline std::string rightAligned(long value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return std::string(width - digits.size(), ' ') + digits;
}

// The listing line of record n of a recording whose records all carry 32 payload words (48
// words a record, the message header ending at word 48n - 32), with hdr and dat 0 and the
// receive flag: " hdr", I8, " dat", I8, " time ", 3I3, ".", I3, " sub ", A1, I3, " len ", I2,
// " rec ", I8.
inline std::string listingLine(int hour, int minute, int second, int subaddress, int record) {
  return " hdr       0 dat       0 time " + rightAligned(hour, 3) + rightAligned(minute, 3) +
         rightAligned(second, 3) + ".  0 sub R" + rightAligned(subaddress, 3) + " len 32 rec " +
         rightAligned(48L * record - 32, 8) + "\n";
}

// " hdr date: ", I4, I3, I3, " firstday", I3, ", wanted subadr:", I3
inline std::string dateLine(int year, int month, int day, int firstDay, int wanted) {
  return " hdr date: " + rightAligned(year, 4) + rightAligned(month, 3) + rightAligned(day, 3) + " firstday" +
         rightAligned(firstDay, 3) + ", wanted subadr:" + rightAligned(wanted, 3) + "\n";
}

inline const std::string kColumnHeaderLine =
    "    thr        lat        lon        h   pitch  roll   hdg     FOM mode  egi2utc\n";

}  // namespace vantrix::testing
