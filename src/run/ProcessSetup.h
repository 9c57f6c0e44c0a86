// What the process needs of the system before the run begins.
#pragma once

namespace vantrix {

// Opens /dev/null onto each of the standard descriptors 0 to 2 that is closed, so that no file
// the run opens takes the place of standard input, output or error (a message for standard
// error would otherwise land in an output file). Ignores SIGPIPE and SIGXFSZ, so that output to
// a closed pipe or past the file-size limit fails with EPIPE or EFBIG, which the run reports,
// instead of killing the process without a word.
void prepareProcess();

}  // namespace vantrix
