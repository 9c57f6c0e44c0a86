// vantrix: reads the recording's name and the run parameters from standard input, walks the
// recording and writes the navigation time series and the run summary.
#include <cstdio>

#include "run/ProcessSetup.h"
#include "run/Run.h"
#include "text/TextSink.h"

int main() {
  vantrix::prepareProcess();
  const vantrix::ByteSource stdinBytes = [] {
    const int c = std::getc(stdin);
    return c == EOF ? -1 : c;
  };
  vantrix::TextSink console = vantrix::TextSink::standardOutput();
  return vantrix::runProgram(stdinBytes, console, stderr);
}
