// The main flow: console dialog, banner, files, record loop, summary (docs/processing.md).
#pragma once

#include <cstdio>

#include "run/Dialog.h"

namespace vantrix {

class BusLogReader;
class ProgressLine;
class TextSink;
struct RunOutputs;
struct RunState;

// Exit statuses of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;   // a file could not be opened, locked, written or cut; out of memory
inline constexpr int kExitBadInput = 2;  // the console dialog could not be read

void writeBanner(TextSink& console, const RunSetup& setup);

// The record loop, until the recording ends or a sample lies beyond the stop time; keeps
// `progress`, when given, up to date.
void runRecordLoop(RunState& run, BusLogReader& reader, RunOutputs& out, ProgressLine* progress = nullptr);

// The message, after "vantrix: ", when memory runs out.
inline constexpr const char* kOutOfMemory = "out of memory";

// The whole run in the working directory; messages for the user go to `errors` (and, when it is
// a terminal, the progress line of a long run). Returns the program's exit status.
int runProgram(const ByteSource& input, TextSink& console, std::FILE* errors);

}  // namespace vantrix
