// vantrix: reads the recording's name and the run parameters from standard input, walks the
// recording and writes the navigation time series and the run summary.
#include <cstdio>
#include <new>
#include <string_view>

#include "run/ProcessSetup.h"
#include "run/Run.h"
#include "text/TextSink.h"
#include "version/ProgramVersion.h"

namespace {

// Printed with fputs, not as a printf format, so a percent sign would need no doubling. Quotes may
// stand in the raw string as they are, but a closing parenthesis directly followed by a quote
// would end it.
constexpr const char* kHelp = R"(Usage: vantrix < DIALOG
  or:  vantrix --help | --version

Reads the name of a recording of an EGI's bus traffic and the run parameters from standard
input (no prompt is written), decodes the recording's time-mark and navigation messages and
writes the navigation time series into the current folder: vantrix.coo (time, position,
attitude, height) and, when asked for, vantrix.vel (averaged velocities and accelerations) and
test.vel (a check of the vertical channel). Every line of these files ends with CR LF. Standard
output shows a banner, the first messages, rejected record headers, gaps in GPS time, a sample
line now and then and a seven-line run summary.

The dialog, a line with the recording's name and then five values separated by commas, blanks
or line ends:
  NAME         the recording's file name (the first 72 characters count, trailing blanks
               are dropped)
  SUBADDRESS   the navigation subaddress to decode, 17 or 29
  INTERVAL     the output interval in seconds (0 writes every sample)
  START STOP   start and stop time in hours of GPS time of day, plus 24 per day since the
               recording's first day
  VELOCITIES   T to write vantrix.vel and test.vel too, F for positions only
r*v repeats a value, an empty value between two commas keeps the default (zero), and / ends
the list early: "flight042.bin" on one line and "17, 1.0, 0, 48, T" on the next decode
subaddress 17 of flight042.bin, one line a second, velocity files too.

No other argument is read and nothing else configures a run: a run is its dialog. The one
setting from the environment changes no output, only how many threads a large recording is read
and walked with:
  VANTRIX_THREADS  threads to use (default: the processors the process may run on, at most 8,
                   and 1 on fewer than 3); 1 runs the loop on one thread

Options (each alone, in place of a run):
  --help       show this text and exit
  --version    show the version and exit

Exit status: 0 after the run summary; 1 when the recording or an output file cannot be opened,
read, written or cut, or an output file is in use by another run in the same folder (a message
on standard error names the file), or when memory runs out ("out of memory"); 2 when the dialog
cannot be read (nothing is written).
)";

// --help and --version alone; 1 when standard output cannot take the text.
int printAndExit(const char* text) {
  // The result can be ignored here because a failed write sets the stream's error flag, which the
  // next line reads.
  std::fputs(text, stdout);
  // Buffered text may meet a full disk only when it is pushed out, so the flush comes before the
  // verdict. The error flag also catches a write that failed earlier, even if this flush succeeds.
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Options count only when alone: with two arguments argc is 3, and the program goes on to read a
  // dialog, as it does for a single unknown argument.
  if (argc == 2) {
    const std::string_view only = argv[1];
    if (only == "--help") return printAndExit(kHelp);
    if (only == "--version") {
      std::printf("vantrix %s\n", vantrix::programVersion());
      // The empty text adds nothing to the version line; the call is made for its flush and error
      // check, so both options report a failed output alike.
      return printAndExit("");
    }
  }
  vantrix::prepareProcess();
  // Out of memory before the run has its console (from then on runProgram reports it).
  try {
    const vantrix::ByteSource stdinBytes = [] {
      // getc gives a byte as 0 to 255, so a byte 0xFF arrives as 255 and cannot be mistaken for
      // the end mark -1.
      const int c = std::getc(stdin);
      // The standard only promises that EOF is negative, hence the mapping to a fixed -1. A read
      // error ends the input in the same way.
      return c == EOF ? -1 : c;
    };
    // Made inside the try, so running out of memory here is reported too; the console is already
    // destroyed when the handler runs.
    vantrix::TextSink console = vantrix::TextSink::standardOutput();
    return vantrix::runProgram(stdinBytes, console, stderr);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vantrix: %s\n", vantrix::kOutOfMemory);
    return vantrix::kExitFailure;
  }
}
