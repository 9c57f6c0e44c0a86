// vantrix-job: one recording, one output folder, built aside and renamed into place when done.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/DisplayText.h"
#include "files/Expected.h"
#include "files/StagedFile.h"
#include "job/ChildProcess.h"
#include "job/JobFolder.h"
#include "job/JobOptions.h"
#include "job/JobRecord.h"
#include "job/RecordingFacts.h"
#include "runfiles/ConsoleLog.h"
#include "runfiles/RunWarnings.h"
#include "version/ProgramVersion.h"

namespace fs = std::filesystem;
using namespace vantrix::job;

namespace {

// Callers see these values and jobHelpText lists them, so both must change together. A failed job
// shares status 1 with a failed run.
constexpr int kBadArguments = 2;
constexpr int kJobFailed = 1;
constexpr int kReportFailed = 3;
constexpr int kRecordingFd = 3;  // the run reads the recording from this descriptor

// For problems found before anything is created; later failures return kJobFailed instead.
int refuse(const std::string& message) {
  std::fprintf(stderr, "vantrix-job: %s\n", message.c_str());
  return kBadArguments;
}

// The recording, opened once: the run reads this very file (as /dev/fd/3), whatever happens to
// its name after the check.
struct Recording {
  // The struct does not close its descriptor. main does that once the run and the digest have
  // finished with it.
  int fd = -1;
  std::uint64_t bytes = 0;
};

// The type and size are read from the opened descriptor, not from the path, so they belong to the
// very file that will be read. O_NONBLOCK is needed only for the open and is cleared afterwards.
vantrix::files::Expected<Recording> openRecording(const std::string& recording) {
  const std::string shown = vantrix::files::displayText(recording);
  // Non-blocking, so that a FIFO in the recording's place cannot hold the job up.
  const int fd = ::open(recording.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Saved first, because building the message may change errno.
    const int error = errno;
    if (error == ENOENT)
      return vantrix::files::Problem{shown + ": " + std::strerror(error) +
                                     " (no run is made for a missing recording)"};
    return vantrix::files::Problem{shown + ": cannot be read: " + std::strerror(error)};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return vantrix::files::Problem{shown + ": not a regular file"};
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Recording{fd, static_cast<std::uint64_t>(st.st_size)};
}

// OUT_DIR may be replaced only when it is absent, an empty folder or a finished run of this tool
// (it has a job.json): a slip of the path must not swap out a folder of other things.
vantrix::files::Expected<void> replaceable(const fs::path& outDir, const std::string& given) {
  const std::string shown = vantrix::files::displayText(given);
  struct stat st {};
  // lstat looks at a link itself: a dangling link is then refused below, where stat would report
  // it as absent.
  if (::lstat(outDir.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return vantrix::files::Problem{shown + ": " + std::strerror(errno)};
  }
  if (S_ISLNK(st.st_mode))
    return vantrix::files::Problem{shown + ": is a symbolic link, not a run folder; nothing was changed"};
  if (!S_ISDIR(st.st_mode))
    return vantrix::files::Problem{shown + ": exists and is not a folder; nothing was changed"};
  std::error_code ec;
  std::size_t entries = 0;
  std::string example;
  for (const auto& entry : fs::directory_iterator(outDir, ec)) {
    if (entries++ == 0) example = entry.path().filename().string();
  }
  if (ec) return vantrix::files::Problem{shown + ": cannot be read: " + ec.message()};
  if (entries == 0) return {};
  struct stat record {};
  // job.json must itself be a regular file; a link of that name does not make the folder a run.
  if (::lstat((outDir / "job.json").c_str(), &record) == 0 && S_ISREG(record.st_mode)) return {};
  return vantrix::files::Problem{shown + ": holds " + std::to_string(entries) + " entries (" +
                                 vantrix::files::displayText(example) +
                                 ", ...) and no job.json: not a run of vantrix-job, so it is not replaced"};
}

// Fills startH and stopH from the checked option texts. The comparison with '+' adds 1 or 0 to the
// start, since from_chars refuses a plus sign: "+2" is read from the "2". On a failed parse the
// output keeps the caller's value.
bool isDefaultWindow(const JobOptions& options, double& startH, double& stopH) {
  std::from_chars(options.start.data() + (options.start[0] == '+'),
                  options.start.data() + options.start.size(), startH);
  std::from_chars(options.stop.data() + (options.stop[0] == '+'), options.stop.data() + options.stop.size(),
                  stopH);
  return startH == 0 && stopH >= 9999;
}

// Why a run that exited 0 is no usable result, read back from its files.
std::vector<std::string> runWarnings(const fs::path& run, const JobOptions& options, std::uint64_t bytes) {
  vantrix::runfiles::RunFacts facts;
  facts.recordingBytes = bytes;
  double startH = 0, stopH = 0;
  isDefaultWindow(options, startH, stopH);
  facts.startH = startH;
  facts.stopH = stopH;
  // stoi cannot throw here, as parseJobOptions let only whole numbers from -128 to 127 through.
  facts.subaddress = std::stoi(options.subaddress);
  try {
    const vantrix::runfiles::ConsoleLog console =
        vantrix::runfiles::readConsoleLog((run / "console.txt").string());
    // facts keeps only a pointer, so console must live until the call of runWarnings below has
    // returned.
    facts.console = &console;
    facts.output = vantrix::runfiles::readOutputSpan((run / "vantrix.coo").string());
    return vantrix::runfiles::runWarnings(facts);
  } catch (const std::exception& error) {
    // Returned as a warning rather than thrown on: in main an exception would discard the whole
    // run, while this way it is kept and job.json says what is wrong.
    return {std::string("the run's files cannot be read back: ") + error.what()};
  }
}

fs::path programDirectory() {
  // A variable that is set but empty counts as not set. Without it, "/opt/v/bin/vantrix-job" looks
  // for the programs in "/opt/v/bin", and in the current folder if the link cannot be read.
  if (const char* dir = std::getenv("VANTRIX_BIN_DIR"); dir != nullptr && *dir != '\0') return dir;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(".") : self.parent_path();
}

bool isExecutable(const fs::path& p) {
  std::error_code ec;
  // The file type is tested as well, because X_OK also holds for folders that may be searched.
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// What `PROGRAM --version` says after the program's name; empty when it says nothing usable. The
// answer passes through SCRATCH, which is removed.
std::string versionOf(const fs::path& program, const fs::path& scratch) {
  // Standard output and standard error both go to the scratch file, so a message beside the
  // version makes the answer unusable.
  const ChildResult said =
      runChild({program, {"--version"}, scratch.parent_path(), "/dev/null", scratch, scratch});
  std::ifstream in(scratch, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // Removed before the answer is judged, so that no return leaves it in the run folder, which
  // later becomes OUT_DIR.
  fs::remove(scratch);
  const std::string prefix = program.filename().string() + " ";
  // "vantrix 1.2\n" gives "1.2". The prefix ends in a space and the text in a line break, so a
  // text that passes is longer than the prefix and the subtraction below cannot wrap.
  if (said.exitStatus != 0 || text.rfind(prefix, 0) != 0 || text.back() != '\n') return "";
  text = text.substr(prefix.size(), text.size() - prefix.size() - 1);
  return text.find('\n') == std::string::npos ? text : "";
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// With a report asked for, job.json goes through here twice, so the path may already exist.
void writeFile(const fs::path& path, const std::string& text) {
  vantrix::files::StagedFile file(path.string());
  file.write(text);
  vantrix::files::StagedFile* files[] = {&file};
  vantrix::files::commitStaged(files);
}

}  // namespace

// All checks that can refuse the arguments come first, while nothing has been created. The run,
// its record and its report are then made in the private folder, and moveIntoPlace is the last
// step, so an earlier failure leaves OUT_DIR untouched.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = parseJobOptions(args);
  if (!parsed) return refuse(parsed.problem() + " (see --help)");
  if (!*parsed) {
    std::fputs(jobHelpText(), stdout);
    // The flush shows a write error, such as a full disk, that buffered output would otherwise
    // hide.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if ((*parsed)->showVersion) {
    std::printf("vantrix-job %s\n", vantrix::programVersion());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const JobOptions& options = **parsed;

  // JobFolder wants no trailing separator, and filename() would be empty with one. "runs/a//"
  // becomes "runs/a"; "/" is kept and refused below for its empty name.
  std::string outText = options.outDir;
  while (outText.size() > 1 && outText.back() == '/') outText.pop_back();
  const fs::path outDir = fs::absolute(outText).lexically_normal();
  const std::string outName = outDir.filename().string();
  std::error_code ec;
  // "x/." normalizes to a path that ends in a separator, so its name is empty and it is refused
  // here.
  if (outName.empty() || outName == "." || outName == "..") {
    return refuse(vantrix::files::displayText(options.outDir) + ": not a folder name");
  }
  if (!fs::is_directory(outDir.parent_path(), ec)) {
    return refuse(vantrix::files::displayText(outDir.parent_path().string()) +
                  ": no such folder (OUT_DIR's parent must exist)");
  }
  if (const auto ok = replaceable(outDir, options.outDir); !ok) return refuse(ok.problem());
  const auto recording = openRecording(options.recording);
  if (!recording) return refuse(recording.problem());

  const fs::path bin = programDirectory();
  const fs::path vantrix = bin / "vantrix";
  const fs::path report = bin / "vantrix-report";
  // The report program is looked for before the run, so that a missing one does not come to light
  // only after a long run.
  for (const auto& program : {vantrix, report}) {
    if ((program == vantrix || options.report) && !isExecutable(program)) {
      std::fprintf(stderr, "vantrix-job: %s: no such program (set VANTRIX_BIN_DIR)\n",
                   vantrix::files::displayText(program.string()).c_str());
      return kJobFailed;
    }
  }

  forwardStopSignals();
  // Declared outside the try block so that the handler can still discard the run folder.
  JobFolder folder(outDir);
  try {
    folder.removeLeftovers();
    const fs::path run = folder.create();
    const auto started = std::chrono::steady_clock::now();
    JobRecord record;
    record.command.assign(argv, argv + argc);
    // The file the run reads, as the system names the open descriptor (not the path's text).
    std::error_code linkError;
    // The link gives the resolved path, so a recording reached through a symbolic link is recorded
    // under its real name, which is also what previousDigest compares.
    const fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(recording->fd), linkError);
    record.recording =
        linkError ? fs::absolute(options.recording).lexically_normal().string() : opened.string();
    record.recordingLink = "/dev/fd/" + std::to_string(kRecordingFd);
    record.host = hostName();
    record.startedUtc = utcNow();
    record.options = options;
    record.vantrix = vantrix.string();
    record.versions["vantrix-job"] = vantrix::programVersion();
    record.versions["vantrix"] = versionOf(vantrix, run / ".version");
    if (options.report) record.versions["vantrix-report"] = versionOf(report, run / ".version");

    record.dialog = dialogText(options, record.recordingLink);
    writeFile(run / "dialog.txt", record.dialog);
    // Taken before the digest and the run start reading, as the reference for the comparison after
    // both.
    record.recordingStamp = stampOf(recording->fd);
    // A campaign run again over the same recordings (a new reduction) takes each digest from the
    // run it replaces, when that run saw the same bytes by their stamp: the digest is the one part
    // of a job that can take longer than the run itself (about 0.5 s a GiB).
    std::optional<std::string> known;
    if (record.recordingStamp) {
      // Has to happen while the previous run is still in OUT_DIR, that is before moveIntoPlace.
      // With no previous run it gives nothing.
      known = previousDigest((outDir / "job.json").string(), record.recording, *record.recordingStamp);
    }
    record.sha256FromPreviousRun = known.has_value();
    // If runChild throws, the destructor stops and joins the thread before the handler below runs.
    BackgroundDigest digest(recording->fd, std::move(known));
    const ChildResult result = runChild(
        {vantrix, {}, run, run / "dialog.txt", run / "console.txt", run / "stderr.txt", recording->fd});
    // A stopped run will be discarded, so its digest is abandoned instead of waited for. A run
    // that merely failed still gets one.
    record.recordingSha256 =
        result.signal != 0 || result.stopRequest != 0 ? (digest.abandon(), std::nullopt) : digest.take();
    // Must follow the end of the digest, which reads until then, and precede the close. A stamp
    // that could be taken only once also counts as a change.
    const bool changed = stampOf(recording->fd) != record.recordingStamp;
    ::close(recording->fd);
    if (result.signal != 0 || result.stopRequest != 0) {
      folder.discard();
      std::fprintf(stderr, "vantrix-job: %s: run stopped by signal %d, %s left as it was\n",
                   vantrix::files::displayText(options.recording).c_str(),
                   result.signal ? result.signal : result.stopRequest,
                   vantrix::files::displayText(outDir.string()).c_str());
      // A stop request with signal 15 gives 128 + 15 = 143.
      return result.signal ? result.exitStatus : 128 + result.stopRequest;
    }
    record.exitStatus = result.exitStatus;
    // A failed run already tells its state by its exit status; a changed recording is noted
    // whatever the status.
    if (result.exitStatus == 0) record.warnings = runWarnings(run, options, recording->bytes);
    if (changed) record.warnings.push_back("the recording changed while the run read it");

    if (options.report && result.exitStatus == 0) {
      // The report shows which programs made the run: it reads them from a job.json written for
      // it now and completed after it.
      writeFile(run / "job.json", toJson(record));
      // The report runs inside the run folder, so "." names the run. Both of its output streams go
      // to report.log.
      const ChildResult made =
          runChild({report,
                    {".", "--title", "VANTRIX run of " + fs::path(options.recording).filename().string()},
                    run,
                    "/dev/null",
                    run / "report.log",
                    run / "report.log"});
      // A stop during the report throws away the finished run as well, and OUT_DIR keeps its
      // earlier content.
      if (made.signal != 0 || made.stopRequest != 0) {
        folder.discard();
        return made.signal ? made.exitStatus : 128 + made.stopRequest;
      }
      record.reportStatus = made.exitStatus;
    }
    // The time covers the version queries and the report too. The steady clock is not affected
    // when the system time is set.
    record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The complete record is written before the move, because replaceable accepts a filled OUT_DIR
    // only by its job.json.
    writeFile(run / "job.json", toJson(record));
    folder.moveIntoPlace();
    // A run that failed by itself is also put in place, with its status in job.json. That status
    // is returned; a failed report counts only after a successful run.
    if (record.exitStatus != 0) return record.exitStatus;
    return record.reportStatus.value_or(0) != 0 ? kReportFailed : 0;
  } catch (const std::exception& e) {
    // Also reached when moveIntoPlace throws.
    folder.discard();
    std::fprintf(stderr, "vantrix-job: %s\n", vantrix::files::displayText(e.what()).c_str());
    return kJobFailed;
  }
}
