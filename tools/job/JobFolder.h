// The folders of one job: the run is built in a private folder beside OUT_DIR and renamed into
// place when it has finished. Folder names carry the host and process id of the job that made
// them, so a later job can tell a folder left by a killed job from one still being filled.
//
//   PARENT/.NAME.job.HOST.PID.XXXXXX   the run being built
//   PARENT/.NAME.old.HOST.PID.XXXXXX   the previous OUT_DIR, moved aside while the new one moves in
#pragma once

#include <filesystem>
#include <string>

namespace vantrix::job {

class JobFolder {
 public:
  // outDir must not end in a separator; its parent must exist.
  explicit JobFolder(std::filesystem::path outDir);

  // Removes the folders of earlier jobs for the same OUT_DIR whose process on this host has
  // gone, and those of any host untouched for a day.
  void removeLeftovers() const;

  // Creates the private run folder; throws files::FileError on failure.
  const std::filesystem::path& create();
  const std::filesystem::path& path() const { return building_; }

  // Puts the finished run folder in OUT_DIR's place; an existing OUT_DIR is swapped out in one
  // step where the system can (Linux), else moved aside first, and removed after. Throws
  // files::FileError on failure.
  void moveIntoPlace();

  // Removes the run folder (the run did not finish).
  void discard() noexcept;

 private:
  std::filesystem::path makeTemporary(const char* kind) const;

  std::filesystem::path outDir_;
  std::filesystem::path building_;
};

// "host" of this machine, with any '.'-part kept; "localhost" when it cannot be read.
std::string hostName();

}  // namespace vantrix::job
