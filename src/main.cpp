// vantrix: reads the recording's name and the run parameters from standard input, walks the
// recording and writes the navigation time series and the run summary.
#include <cstdio>
#include <iostream>
#include <string>

#include "run/Run.h"
#include "text/TextSink.h"

int main() {
  const vantrix::LineSource stdinLines = [](std::string& line) {
    if (!std::getline(std::cin, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  vantrix::TextSink console = vantrix::TextSink::standardOutput();
  return vantrix::runProgram(stdinLines, console, stderr);
}
