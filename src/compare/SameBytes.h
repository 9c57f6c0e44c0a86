// Whether two files hold the same bytes, read in large blocks side by side: the quick answer for
// identical runs, before any line is looked at.
#pragma once

#include <cstdint>
#include <string>

namespace vantrix::compare {

struct ByteComparison {
  bool same = false;
  std::uint64_t oldBytes = 0, newBytes = 0;
};

// Throws files::FileError when a file cannot be opened or read, or is a directory.
ByteComparison compareBytes(const std::string& oldPath, const std::string& newPath);

}  // namespace vantrix::compare
