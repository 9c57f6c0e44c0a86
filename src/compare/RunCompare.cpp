/*
 * Turns two paths into a list of findings, one entry per file. compareRuns refuses a missing path
 * or a folder beside a file, then sends two folders to compareFolders and two files to the
 * comparison that kindOf picks from their names or the length of their first lines. In folders,
 * run files present on both sides are compared on threads of their own, their results are gathered
 * in a fixed order, and the console is added last.
 */
#include "compare/RunCompare.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>

#include "compare/RunFileCompare.h"
#include "compare/RunVersions.h"
#include "files/FileError.h"
#include "runfiles/RunFileLayouts.h"

namespace vantrix::compare {
namespace {

namespace fs = std::filesystem;

// This order is also that of the results, of the trouble reported first and of the tries in
// kindOf.
const runfiles::RunFile kRunFiles[] = {runfiles::RunFile::Coordinates, runfiles::RunFile::Velocities,
                                       runfiles::RunFile::VerticalTest};

enum class Kind { RunFile, Console, Unknown };

bool isDirectory(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// A link whose target is gone counts as absent, because the second test follows it. The error_code
// overloads turn a failed look-up into false, where the plain ones would throw.
bool isPresent(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error)) && fs::exists(path, error);
}

// The length of a file's first line without its line end, or none when it has no complete line
// within the first few hundred bytes (longer than any line of a run file) or is no regular file:
// a device or a FIFO is neither waited for nor read on end, and the comparison then refuses it.
std::optional<std::size_t> firstLineLength(const std::string& path) {
  constexpr std::size_t kLook = 512;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  char buffer[kLook];
  ssize_t got = -1;
  // The type is asked of the open descriptor, so it belongs to the very file that is read. For
  // anything but a regular file `got` stays -1 and there is no length.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    do got = ::pread(fd, buffer, kLook, 0);
    while (got < 0 && errno == EINTR);
  }
  ::close(fd);
  if (got <= 0) return std::nullopt;
  const char* end = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(got)));
  if (end == nullptr) return std::nullopt;
  std::size_t length = static_cast<std::size_t>(end - buffer);
  // Without its CR a line has the same length in an LF and a CR LF copy, and so matches the same
  // layout in kindOf.
  if (length > 0 && buffer[length - 1] == '\r') --length;
  return length;
}

// The kind of a single file: by its name, else by the length of its first line.
Kind kindOf(const std::string& oldPath, const std::string& newPath, runfiles::RunFile& file) {
  // The old path is tried first, and the first telling name decides for both: an old a.txt beside
  // a new vantrix.vel is taken as a console. `file` is set only together with Kind::RunFile.
  for (const std::string& path : {oldPath, newPath}) {
    std::string name = fs::path(path).filename().string();
    for (runfiles::RunFile f : kRunFiles) {
      if (name == runfiles::runFileLayout(f).fileName) {
        file = f;
        return Kind::RunFile;
      }
    }
    // The size is tested first because size() - 4 would wrap around for a shorter name.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0) return Kind::Console;
  }
  for (const std::string& path : {oldPath, newPath}) {
    std::optional<std::size_t> length = firstLineLength(path);
    if (!length) continue;
    for (runfiles::RunFile f : kRunFiles) {
      if (*length == runfiles::runFileLayout(f).layout.length()) {
        file = f;
        return Kind::RunFile;
      }
    }
  }
  return Kind::Unknown;
}

// Makes the entry for a file that one side lacks. A size that cannot be read leaves the byte count
// at its default and does not end the comparison.
FileComparison presentInOne(const std::string& name, const std::string& oldPath, const std::string& newPath,
                            bool inOld, Verdict verdict) {
  FileComparison out;
  out.name = name;
  out.oldPath = oldPath;
  out.newPath = newPath;
  out.inOld = inOld;
  out.inNew = !inOld;
  out.verdict = verdict;
  std::error_code error;
  std::uintmax_t size = fs::file_size(inOld ? oldPath : newPath, error);
  if (!error) (inOld ? out.oldBytes : out.newBytes) = size;
  return out;
}

RunComparison compareFolders(const std::string& oldDir, const std::string& newDir,
                             const Tolerances& tolerances) {
  RunComparison result{oldDir, newDir, {}, runVersions(oldDir), runVersions(newDir)};
  bool anyRunFile = false;
  // The three files are compared side by side, one thread each: they share nothing, and a
  // comparison that has to look into every line is bound by splitting lines, not by reading.
  std::vector<std::future<FileComparison>> comparisons;
  for (runfiles::RunFile f : kRunFiles) {
    const runfiles::RunFileLayout& layout = runfiles::runFileLayout(f);
    std::string name(layout.fileName);
    std::string oldPath = (fs::path(oldDir) / name).string();
    std::string newPath = (fs::path(newDir) / name).string();
    bool inOld = isPresent(oldPath), inNew = isPresent(newPath);
    anyRunFile = anyRunFile || inOld || inNew;
    if (inOld && inNew) {
      // The paths are captured by value: the loop's own strings end with the pass while the thread
      // still uses them. `tolerances` may go by reference, since the waits below come before this
      // function returns.
      comparisons.push_back(std::async(std::launch::async, [&layout, oldPath, newPath, &tolerances] {
        return compareRunFile(layout, oldPath, newPath, tolerances);
      }));
      continue;
    }
    // A result known at once goes through a promise already fulfilled, so that `comparisons` holds
    // one future per run file in the order of kRunFiles.
    std::promise<FileComparison> done;
    if (inOld || inNew) {
      done.set_value(presentInOne(name, oldPath, newPath, inOld, Verdict::Differs));
    } else {
      FileComparison absent;
      absent.name = name;
      absent.oldPath = oldPath;
      absent.newPath = newPath;
      absent.verdict = Verdict::AbsentInBoth;
      done.set_value(std::move(absent));
    }
    comparisons.push_back(done.get_future());
  }
  // Waits for all before the first trouble in file order is passed on.
  for (auto& comparison : comparisons) comparison.wait();
  for (auto& comparison : comparisons) result.files.push_back(comparison.get());
  // A console alone does not make a run folder: a pair holding just console.txt ends here.
  if (!anyRunFile) {
    throw files::FileError("neither " + oldDir + " nor " + newDir +
                           " holds vantrix.coo, vantrix.vel or test.vel");
  }
  std::string oldConsole = (fs::path(oldDir) / kConsoleName).string();
  std::string newConsole = (fs::path(newDir) / kConsoleName).string();
  bool inOld = isPresent(oldConsole), inNew = isPresent(newConsole);
  if (inOld && inNew) {
    result.files.push_back(compareConsole(kConsoleName, oldConsole, newConsole, tolerances));
  } else if (inOld || inNew) {
    // A console on one side gets NotCompared, where a run file on one side gets Differs. With none
    // on either side there is no entry.
    result.files.push_back(presentInOne(kConsoleName, oldConsole, newConsole, inOld, Verdict::NotCompared));
  }
  return result;
}

}  // namespace

RunComparison compareRuns(const std::string& oldPath, const std::string& newPath,
                          const Tolerances& tolerances) {
  for (const std::string& path : {oldPath, newPath}) {
    if (!isPresent(path)) throw files::FileError(path + ": no such folder or file");
  }
  bool oldDir = isDirectory(oldPath), newDir = isDirectory(newPath);
  if (oldDir && newDir) return compareFolders(oldPath, newPath, tolerances);
  if (oldDir != newDir) {
    throw files::FileError("cannot compare the folder " + (oldDir ? oldPath : newPath) + " with the file " +
                           (oldDir ? newPath : oldPath));
  }
  RunComparison result{oldPath, newPath, {}, {}, {}};
  // A starting value, read only in the RunFile case, where kindOf has replaced it.
  runfiles::RunFile file = runfiles::RunFile::Coordinates;
  switch (kindOf(oldPath, newPath, file)) {
    case Kind::RunFile:
      result.files.push_back(compareRunFile(runfiles::runFileLayout(file), oldPath, newPath, tolerances));
      break;
    case Kind::Console:
      result.files.push_back(
          compareConsole(fs::path(newPath).filename().string(), oldPath, newPath, tolerances));
      break;
    case Kind::Unknown:
      throw files::FileError("cannot tell what kind of file " + oldPath + " and " + newPath +
                             " are: neither the name nor the first line is that of vantrix.coo, vantrix.vel, "
                             "test.vel or a console capture (*.txt)");
  }
  return result;
}

}  // namespace vantrix::compare
