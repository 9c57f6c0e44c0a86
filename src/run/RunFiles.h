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

// One output file of the run: its stream and the sink that writes to it (`name` in messages).
class OutputFile {
 public:
  OutputFile(std::string name, FileHandle file)
      : file_(std::move(file)), sink_(TextSink::file(file_.get(), std::move(name))) {}

  TextSink& sink() { return sink_; }

  // Flushes the sink and, when this run wrote a line to it, cuts the file after the last line so
  // it holds exactly this run's lines; a file this run wrote nothing to keeps its old content.
  // Closes the file. Throws OutputFailure when the file cannot be written, cut or closed.
  void close();

 private:
  FileHandle file_;  // declared first: outlives the sink that writes to it
  TextSink sink_;
};

}  // namespace vantrix
