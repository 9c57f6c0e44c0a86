// libFuzzer target: the readers of a finished run on arbitrary bytes. The first byte picks the
// reader: a console capture (read line by line from a file and parsed from memory, which must
// agree), or vantrix.coo, vantrix.vel or test.vel under each depth of check; the run warnings
// are made from what was read. The bytes are handed over as a file in memory (memfd), since the
// readers take only regular files.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzTarget.h"
#include "files/FileError.h"
#include "runfiles/ConsoleLog.h"
#include "runfiles/RunFileLayouts.h"
#include "runfiles/RunFileReader.h"
#include "runfiles/RunWarnings.h"

namespace {

using namespace vantrix::runfiles;

class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(::memfd_create("run-file", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
      ssize_t n = ::write(fd_, data + done, size - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
  }
  ~MemoryFile() { ::close(fd_); }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

std::string console(const std::uint8_t* data, std::size_t size) {
  MemoryFile file(data, size);
  ConsoleLog read;
  try {
    read = readConsoleLog(file.path());
  } catch (const vantrix::files::FileError&) {
    return {};  // a file that no run writes (no line end in a long stretch): refused, fine
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!text.empty() && text.back() == '\n') {
    ConsoleLog parsed = parseConsoleLog(text, file.path());
    if (parsed.events.size() != read.events.size() ||
        parsed.summary.has_value() != read.summary.has_value() ||
        parsed.firstDay.has_value() != read.firstDay.has_value()) {
      return "the console read line by line and parsed from memory disagree";
    }
  }
  RunFacts facts;
  facts.console = &read;
  facts.output.lines = size % 3;
  facts.output.firstTimeH = 0;
  facts.output.lastTimeH = static_cast<double>(size % 97) / 7.0;
  (void)runWarnings(facts);
  return {};
}

std::string runFile(const RunFileLayout& file, FieldCheck check, const std::uint8_t* data, std::size_t size) {
  MemoryFile memory(data, size);
  try {
    RunFileReader reader(memory.path(), file.layout, check, 256);
    RunLine line;
    std::size_t lines = 0;
    while (reader.next(line)) {
      if (line.text.size() != file.layout.length()) return "a line of the wrong length was returned";
      if (++lines > size) return "more lines than bytes";
    }
    if (!reader.warning().empty() && lines == 0 && size > file.layout.length() + 1) {
      return "a long stretch without a line end passed as a cut last line";
    }
  } catch (const vantrix::files::FileError&) {
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t kind = data[0] % 4;
  const FieldCheck check = static_cast<FieldCheck>((data[0] / 4) % 3);
  ++data;
  --size;
  std::string failure;
  switch (kind) {
    case 0: failure = console(data, size); break;
    case 1: failure = runFile(coordinatesFile(), check, data, size); break;
    case 2: failure = runFile(velocitiesFile(), check, data, size); break;
    default: failure = runFile(verticalTestFile(), check, data, size); break;
  }
  vantrix::fuzzing::stopOnFailure(failure);
  return 0;
}
