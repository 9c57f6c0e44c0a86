#include "report/StagedFile.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "report/ReportError.h"

namespace vantrix::report {
namespace {

std::string temporaryName(const std::string& finalPath) {
  std::size_t slash = finalPath.rfind('/');
  std::string dir = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  return dir + "." + name + ".part-" + std::to_string(getpid());
}

}  // namespace

StagedFile::StagedFile(std::string finalPath)
    : finalPath_(std::move(finalPath)), tempPath_(temporaryName(finalPath_)), buffer_(std::size_t{1} << 20) {
  file_ = std::fopen(tempPath_.c_str(), "wb");
  if (file_ == nullptr) {
    throw ReportError("cannot write " + finalPath_ + ": " + std::strerror(errno));
  }
}

StagedFile::~StagedFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!renamed_) std::remove(tempPath_.c_str());
}

void StagedFile::flushFor(std::size_t n) {
  if (used_ > 0) {
    if (std::fwrite(buffer_.data(), 1, used_, file_) != used_) {
      throw ReportError("cannot write " + finalPath_ + ": " + std::strerror(errno));
    }
    written_ += used_;
    used_ = 0;
  }
  if (n > buffer_.size()) buffer_.resize(n);
}

void StagedFile::close() {
  if (file_ == nullptr) return;
  flushFor(0);
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    throw ReportError("cannot write " + finalPath_ + ": " + std::strerror(errno));
  }
}

void StagedFile::rename() {
  close();
  if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
    throw ReportError("cannot write " + finalPath_ + ": " + std::strerror(errno));
  }
  renamed_ = true;
}

}  // namespace vantrix::report
