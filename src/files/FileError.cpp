/*
 * Turns an errno value into a FileError through strerror()'s text.
 */
#include "files/FileError.h"

#include <cstring>

namespace vantrix::files {

FileError FileError::fromErrno(const std::string& what, int error) {
  return FileError(what + ": " + std::strerror(error));
}

}  // namespace vantrix::files
