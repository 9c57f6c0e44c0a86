#include "job/JobFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "files/FileError.h"

namespace vantrix::job {
namespace fs = std::filesystem;
namespace {

files::FileError systemError(int error, const std::string& what) {
  return files::FileError::fromErrno(what, error);
}

// A long OUT_DIR name is cut and given a hash of the whole, so that the hidden folder's name
// (with host, process id and the random part) stays within a folder entry's 255 bytes.
std::string shortName(const std::string& name) {
  constexpr std::size_t kKept = 100;
  if (name.size() <= kKept + 17) return name;
  std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return name.substr(0, kKept) + "~" + hex;
}

std::string prefixFor(const fs::path& outDir, const char* kind) {
  std::string prefix(".");
  prefix.append(shortName(outDir.filename().string())).append(".").append(kind).append(".");
  return prefix;
}

// The latest change in a folder or in any file directly inside it: a running job's console grows.
std::time_t latestChange(const fs::path& folder) {
  struct stat info {};
  std::time_t latest = ::lstat(folder.c_str(), &info) == 0 ? info.st_mtime : 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (::lstat(entry.path().c_str(), &info) == 0 && info.st_mtime > latest) latest = info.st_mtime;
  }
  return latest;
}

// "HOST.PID.XXXXXX" -> PID when HOST is this host; 0 otherwise.
pid_t pidOnThisHost(const std::string& rest, const std::string& host) {
  const auto lastDot = rest.rfind('.');
  if (lastDot == std::string::npos || lastDot == 0) return 0;
  const auto pidDot = rest.rfind('.', lastDot - 1);
  if (pidDot == std::string::npos || rest.compare(0, pidDot, host) != 0 || pidDot != host.size()) {
    return 0;
  }
  const std::string digits = rest.substr(pidDot + 1, lastDot - pidDot - 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != digits.npos) {
    return 0;
  }
  return static_cast<pid_t>(std::atol(digits.c_str()));
}

constexpr std::time_t kLeftoverSeconds = 24 * 3600;

bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

JobFolder::JobFolder(fs::path outDir) : outDir_(std::move(outDir)) {}

void JobFolder::removeLeftovers() const {
  const std::string host = hostName();
  const fs::path parent = outDir_.parent_path().empty() ? fs::path(".") : outDir_.parent_path();
  std::vector<fs::path> leftovers;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(parent, ec)) {
    const std::string name = entry.path().filename().string();
    for (const char* kind : {"job", "old"}) {
      const std::string prefix = prefixFor(outDir_, kind);
      if (name.rfind(prefix, 0) != 0) continue;
      const pid_t pid = pidOnThisHost(name.substr(prefix.size()), host);
      const bool deadHere = pid > 0 && pid != ::getpid() && !processExists(pid);
      // A folder of another host's job cannot be asked about its process: untouched for longer
      // than any run takes, it is a leftover too.
      const bool untouched = std::time(nullptr) - latestChange(entry.path()) > kLeftoverSeconds;
      if (deadHere || (pid != ::getpid() && untouched)) leftovers.push_back(entry.path());
    }
  }
  for (const auto& leftover : leftovers) fs::remove_all(leftover, ec);
}

fs::path JobFolder::makeTemporary(const char* kind) const {
  std::string name = prefixFor(outDir_, kind);
  name.append(hostName()).append(".").append(std::to_string(::getpid())).append(".XXXXXX");
  std::string templ = (outDir_.parent_path() / name).string();
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    throw systemError(errno, "cannot create a folder beside " + outDir_.string());
  }
  return fs::path(buffer.data());
}

const fs::path& JobFolder::create() {
  building_ = makeTemporary("job");
  // mkdtemp makes the folder private; the finished run gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(building_.c_str(), 0777 & ~mask);
  return building_;
}

void JobFolder::moveIntoPlace() {
  if (::rename(building_.c_str(), outDir_.c_str()) == 0) return;  // no OUT_DIR, or an empty one
  if (const int error = errno; error != ENOTEMPTY && error != EEXIST) {
    throw systemError(error, "cannot rename to " + outDir_.string());
  }
  // Linux swaps the two folders in one step, so OUT_DIR never goes missing; the previous run is
  // then in the run folder's place.
  if (::renameat2(AT_FDCWD, building_.c_str(), AT_FDCWD, outDir_.c_str(), RENAME_EXCHANGE) == 0) {
    std::error_code ec;
    fs::remove_all(building_, ec);
    return;
  }
  // Elsewhere (or on a file system without the swap): move the previous run aside first. rename()
  // replaces an empty folder, so it goes onto a fresh empty one.
  const fs::path aside = makeTemporary("old");
  if (::rename(outDir_.c_str(), aside.c_str()) != 0) {
    const auto error = systemError(errno, "cannot move the previous " + outDir_.string() + " aside");
    ::rmdir(aside.c_str());
    throw error;
  }
  if (::rename(building_.c_str(), outDir_.c_str()) != 0) {
    const auto error = systemError(errno, "cannot rename to " + outDir_.string());
    ::rename(aside.c_str(), outDir_.c_str());  // put the previous run back
    throw error;
  }
  std::error_code ec;
  fs::remove_all(aside, ec);
}

void JobFolder::discard() noexcept {
  std::error_code ec;
  if (!building_.empty()) fs::remove_all(building_, ec);
}

}  // namespace vantrix::job
