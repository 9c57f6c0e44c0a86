// Turns the simulated flight into the recording: schedules the bus messages of the unit and the
// other terminals, stamps each record with the PC clock and applies the requested faults.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "synth/Options.h"
#include "synth/Random.h"
#include "synth/Trajectory.h"

namespace vantrix::synth {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Returns false when the bytes could not be written.
  virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
};

class FileSink final : public ByteSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  bool write(const std::uint8_t* data, std::size_t size) override {
    return std::fwrite(data, 1, size, file_) == size;
  }

 private:
  std::FILE* file_;
};

class MemorySink final : public ByteSink {
 public:
  bool write(const std::uint8_t* data, std::size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

struct GenerationSummary {
  std::uint64_t records = 0;
  std::uint64_t bytes = 0;
  double seconds = 0;  // bus time of the last record
};

class Generator {
 public:
  explicit Generator(const Options& options);

  // Writes the whole recording; throws std::runtime_error when the sink fails. Every run writes
  // the same bytes.
  GenerationSummary run(ByteSink& sink) const;
  std::vector<std::uint8_t> runToMemory() const;

  const Trajectory& trajectory() const { return trajectory_; }
  // Length of the recording in seconds.
  double duration() const { return duration_; }
  // GPS seconds since midnight starting the start date, at time 0 of the recording.
  double startGpsSeconds() const { return startGps_; }
  // The unit's free-running time-tag counter (64 us steps) at time t of the recording.
  std::int64_t tagCounter(double t) const;

 private:
  enum class Kind { Navigation, TimeMark, Other };
  struct Stream {
    Kind kind;
    std::uint8_t subaddress;
    bool transmit;
    std::uint8_t wordCount;
    double rate;     // Hz
    double phase;    // time of the first message's data, s
    double latency;  // from the data's time to the message on the bus, s
    std::int64_t index = 0;
    std::uint16_t sequence = 0;
    double validity = 0;
    double busTime = 0;
  };

  // What changes while a recording is written.
  struct Session {
    std::vector<Stream> streams;
    Random jitter;
    Random fill;
    Random garbage;
    Random faults;
    double cachedTime = -1e300;
    NavTruth cachedTruth;
  };

  void addStream(Kind kind, int subaddress, bool transmit, int wordCount, double rate, double phase,
                 double latency);
  static void advance(Stream& s);
  std::size_t fillPayload(Session& session, const Stream& s, std::uint16_t* words) const;
  const NavTruth& truthAt(Session& session, double t) const;
  double gpsLostFor(double t) const;

  Options options_;
  double duration_ = 0;
  double startGps_ = 0;
  double unitPhase_ = 0;
  Trajectory trajectory_;
  std::vector<Stream> streams_;  // as at the start of the recording
};

}  // namespace vantrix::synth
