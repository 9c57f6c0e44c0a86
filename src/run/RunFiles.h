// Connecting the recording and the output files, and closing the output files at the end.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "text/TextSink.h"

namespace vantrix {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
// A stream closed by its owner's end. OutputFile::close closes it earlier, to see the result.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The result of opening a file: the open stream, or the system's reason it could not be opened.
class [[nodiscard]] OpenResult {
 public:
  explicit OpenResult(FileHandle file) : file_(std::move(file)) {}
  // `error` is the errno value of the failure; 0, when the system gave none, reads "unknown error".
  static OpenResult failure(int error);

  bool ok() const { return file_ != nullptr; }
  const std::string& reason() const { return reason_; }
  FileHandle take() { return std::move(file_); }

 private:
  FileHandle file_;
  std::string reason_;
};

// Opens the recording for reading; a recording that does not exist is created empty first.
OpenResult openRecording(const std::string& name);

// Opens an output file for writing from its start without emptying it, creating it when absent.
OpenResult openOutputFile(const std::string& name);

// Takes an exclusive lock on an open output file for as long as it stays open, so that no other
// run writes or cuts it meanwhile; false when another run holds it. A character device
// (/dev/null, a terminal) has nothing to cut and is shared by nature: it is not locked; nor is a
// file on a file system that has no locks.
[[nodiscard]] bool lockForThisRun(std::FILE* file);

// True when two open streams are one file (the same device and inode), other than a character
// device.
bool sameFile(std::FILE* a, std::FILE* b);

// One output file of the run: its stream and the sink that writes to it (`name` in messages).
class OutputFile {
 public:
  OutputFile(std::string name, FileHandle file)
      : file_(std::move(file)), sink_(TextSink::file(file_.get(), std::move(name))) {}

  TextSink& sink() { return sink_; }
  std::FILE* stream() const { return file_.get(); }

  // Flushes the sink and, when this run wrote a line to it and it is a regular file, cuts it after
  // the last line so it holds exactly this run's lines (a device or a FIFO has nothing to cut); a
  // file this run wrote nothing to keeps its old content. Closes the file. Throws OutputFailure
  // when the file cannot be written, cut or closed; a file whose write failed (now or earlier) is
  // still cut after the last whole line that reached it.
  void close();

 private:
  FileHandle file_;  // declared first: outlives the sink that writes to it
  TextSink sink_;
};

}  // namespace vantrix
