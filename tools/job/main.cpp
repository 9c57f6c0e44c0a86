// vantrix-job: one recording, one output folder, built aside and renamed into place when done.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/StagedFile.h"
#include "job/ChildProcess.h"
#include "job/JobFolder.h"
#include "job/JobOptions.h"
#include "job/JobRecord.h"
#include "lines/FileLines.h"
#include "version/ProgramVersion.h"

namespace fs = std::filesystem;
using namespace vantrix::job;

namespace {

constexpr int kBadArguments = 2;
constexpr int kJobFailed = 1;
constexpr int kReportFailed = 3;

int refuse(const std::string& message) {
  std::fprintf(stderr, "vantrix-job: %s\n", message.c_str());
  return kBadArguments;
}

// Empty when the recording is a regular file this process can open for reading.
std::string recordingProblem(const std::string& recording) {
  struct stat st {};
  if (::stat(recording.c_str(), &st) != 0) {
    return recording + ": " + std::strerror(errno) + " (no run is made for a missing recording)";
  }
  if (!S_ISREG(st.st_mode)) return recording + ": not a regular file";
  const int fd = ::open(recording.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return recording + ": cannot be read: " + std::strerror(errno);
  ::close(fd);
  return {};
}

fs::path programDirectory() {
  if (const char* dir = std::getenv("VANTRIX_BIN_DIR"); dir != nullptr && *dir != '\0') return dir;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(".") : self.parent_path();
}

bool isExecutable(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// The run sees the recording by its own name when the dialog carries that name unchanged and it
// does not collide with a file of the run folder.
std::string linkNameFor(const fs::path& recording) {
  static const std::set<std::string> taken = [] {
    std::set<std::string> names = {"console.txt", "stderr.txt", "dialog.txt", "job.json",    "report.log",
                                   "report.html", "track.kml",  "track.gpx",  "vantrix.csv", "summary.json"};
    for (const vantrix::lines::LineDescription* file : vantrix::lines::kFileLines) names.emplace(file->name);
    return names;
  }();
  const std::string name = recording.filename().string();
  bool plain = !name.empty() && name.size() <= 72 && name.back() != ' ' && !taken.count(name);
  for (const char c : name) plain = plain && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
  return plain ? name : "recording";
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

void writeFile(const fs::path& path, const std::string& text) {
  vantrix::files::StagedFile file(path.string());
  file.write(text);
  vantrix::files::StagedFile* files[] = {&file};
  vantrix::files::commitStaged(files);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = parseJobOptions(args);
  if (!parsed) return refuse(parsed.problem() + " (see --help)");
  if (!*parsed) {
    std::fputs(jobHelpText(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if ((*parsed)->showVersion) {
    std::printf("vantrix-job %s\n", vantrix::programVersion());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const JobOptions& options = **parsed;

  if (const std::string problem = recordingProblem(options.recording); !problem.empty()) {
    return refuse(problem);
  }
  std::string outText = options.outDir;
  while (outText.size() > 1 && outText.back() == '/') outText.pop_back();
  const fs::path outDir = fs::absolute(outText).lexically_normal();
  const std::string outName = outDir.filename().string();
  std::error_code ec;
  if (outName.empty() || outName == "." || outName == "..") {
    return refuse(options.outDir + ": not a folder name");
  }
  if (!fs::is_directory(outDir.parent_path(), ec)) {
    return refuse(outDir.parent_path().string() + ": no such folder (OUT_DIR's parent must exist)");
  }
  if (fs::exists(fs::symlink_status(outDir, ec)) && !fs::is_directory(fs::symlink_status(outDir, ec))) {
    return refuse(options.outDir + ": exists and is not a folder");
  }

  const fs::path bin = programDirectory();
  const fs::path vantrix = bin / "vantrix";
  const fs::path report = bin / "vantrix-report";
  for (const auto& program : {vantrix, report}) {
    if ((program == vantrix || options.report) && !isExecutable(program)) {
      std::fprintf(stderr, "vantrix-job: %s: no such program (set VANTRIX_BIN_DIR)\n", program.c_str());
      return kJobFailed;
    }
  }

  forwardStopSignals();
  JobFolder folder(outDir);
  try {
    folder.removeLeftovers();
    const fs::path run = folder.create();
    const auto started = std::chrono::steady_clock::now();
    JobRecord record;
    record.command.assign(argv, argv + argc);
    record.recording = fs::absolute(options.recording).lexically_normal().string();
    record.recordingLink = linkNameFor(options.recording);
    record.host = hostName();
    record.startedUtc = utcNow();
    record.options = options;
    record.vantrix = vantrix.string();

    fs::create_symlink(record.recording, run / record.recordingLink);
    writeFile(run / "dialog.txt", dialogText(options, record.recordingLink));
    const ChildResult result =
        runChild({vantrix, {}, run, run / "dialog.txt", run / "console.txt", run / "stderr.txt"});
    fs::remove(run / record.recordingLink);
    if (result.signal != 0 || result.stopRequest != 0) {
      folder.discard();
      std::fprintf(stderr, "vantrix-job: %s: run stopped by signal %d, %s left as it was\n",
                   options.recording.c_str(), result.signal ? result.signal : result.stopRequest,
                   outDir.c_str());
      return result.signal ? result.exitStatus : 128 + result.stopRequest;
    }
    record.exitStatus = result.exitStatus;

    if (options.report && result.exitStatus == 0) {
      const ChildResult made =
          runChild({report,
                    {".", "--title", "VANTRIX run of " + fs::path(options.recording).filename().string()},
                    run,
                    "/dev/null",
                    run / "report.log",
                    run / "report.log"});
      if (made.signal != 0 || made.stopRequest != 0) {
        folder.discard();
        return made.signal ? made.exitStatus : 128 + made.stopRequest;
      }
      record.reportStatus = made.exitStatus;
    }
    record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    writeFile(run / "job.json", toJson(record));
    folder.moveIntoPlace();
    if (record.exitStatus != 0) return record.exitStatus;
    return record.reportStatus.value_or(0) != 0 ? kReportFailed : 0;
  } catch (const std::exception& e) {
    folder.discard();
    std::fprintf(stderr, "vantrix-job: %s\n", e.what());
    return kJobFailed;
  }
}
