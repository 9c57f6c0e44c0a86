// Trouble that ends vantrix-compare with exit status 2, as `cmp` and `diff` do: a missing folder,
// an unreadable file, a line that is no line of its layout, a bad option.
#pragma once

#include <stdexcept>
#include <string>

namespace vantrix::compare {

class CompareError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vantrix::compare
