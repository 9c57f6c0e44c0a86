// Connecting the recording and the output files, and closing the output files at the end.
#pragma once

#include <cstdio>
#include <string>

#include "run/TextSink.h"

namespace vantrix {

// The result of opening a file: the stream, or the system's reason it could not be opened.
struct OpenedFile {
  std::FILE* file = nullptr;
  std::string error;
};

// Opens the recording for reading; a recording that does not exist is created empty first.
OpenedFile openRecording(const std::string& name);

// Opens an output file for writing from its start without emptying it, creating it when absent.
OpenedFile openOutputFile(const std::string& name);

// Flushes the sink and, when this run wrote a line to it, cuts the file after the last line so
// it holds exactly this run's lines; a file this run wrote nothing to keeps its old content.
// Closes the file. Throws OutputFailure when the file cannot be written, cut or closed.
void closeOutputFile(TextSink& sink);

}  // namespace vantrix
