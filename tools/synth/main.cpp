// vantrix-synth: writes a synthetic bus recording of a simulated flight.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "synth/Generator.h"
#include "synth/Options.h"
#include "version/ProgramVersion.h"

int main(int argc, char** argv) {
  using namespace vantrix::synth;
  const ParseResult parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.kind == ParseResult::Kind::Help) {
    std::fputs(helpText(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (parsed.kind == ParseResult::Kind::Version) {
    std::printf("vantrix-synth %s\n", vantrix::programVersion());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (parsed.kind == ParseResult::Kind::Error) {
    std::fprintf(stderr, "vantrix-synth: %s (see --help)\n", parsed.message.c_str());
    return 2;
  }
  const Options& options = parsed.options;
  const bool toStdout = options.output == "-";
  std::FILE* file = toStdout ? stdout : std::fopen(options.output.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "vantrix-synth: cannot open %s for writing\n", options.output.c_str());
    return 1;
  }
  try {
    const Generator generator(options);
    FileSink sink(file);
    const GenerationSummary summary = generator.run(sink);
    if (std::fflush(file) != 0) throw std::runtime_error("write failed");
    if (!toStdout && std::fclose(file) != 0) throw std::runtime_error("write failed");
    std::fprintf(stderr, "vantrix-synth: %llu records, %llu bytes, %.3f s of flight\n",
                 static_cast<unsigned long long>(summary.records),
                 static_cast<unsigned long long>(summary.bytes), summary.seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantrix-synth: %s: %s\n", options.output.c_str(), e.what());
    return 1;
  }
  return 0;
}
