// Every sample for the page's zoom, kept beside the page: report-data/, one small script file
// per chunk of a run file's lines, which the page loads with a <script> element when a zoom
// window holds few enough lines (that works from file://, where a page may not read files).
//
// A chunk file is one call, vantrixDetail("coo", 12, {...}), holding the chunk's times and
// columns as integers in units of each column's last printed digit, each value as the difference
// from the one before in a compact text code (see DetailWriter::encode), and the rows that follow
// a gap. A run whose level of the page shows every line writes no chunk at all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrix::report {

// The folder of chunk files, made under a name of its own beside report-data/ and put in its
// place only by commit(); removed again when not committed.
class DetailFolder {
 public:
  explicit DetailFolder(std::string outDir);
  ~DetailFolder();
  DetailFolder(const DetailFolder&) = delete;
  DetailFolder& operator=(const DetailFolder&) = delete;

  // The folder to write into, made on first use (throws FileError when it cannot be).
  const std::string& path();
  bool used() const { return !temp_.empty(); }
  // Replaces report-data/ with the new chunks, or takes an old report-data/ away when the page
  // needs none. The old folder is moved aside; removeReplaced() (or the destructor) removes it.
  void commit();
  // Removes the folder that commit() moved aside: a thousand files or more, so that a caller
  // can do it beside other work.
  void removeReplaced();

 private:
  std::string outDir_;
  std::mutex made_;  // the writers of several files ask for the folder at once
  std::string temp_;
  std::string replaced_;
  bool committed_ = false;
};

// Cache-line aligned: written on every line by one thread while its neighbours belong to others.
class alignas(128) DetailWriter {
 public:
  static constexpr std::size_t kRowsPerChunk = 4096;

  // `name` is the chunk files' prefix ("coo"); `decimals` the printed decimals of the time and of
  // each column, in the order add() passes them.
  DetailWriter(DetailFolder& folder, std::string name, const std::vector<int>& decimals);
  ~DetailWriter();
  DetailWriter(const DetailWriter&) = delete;
  DetailWriter& operator=(const DetailWriter&) = delete;

  // One line: its time and the columns' values (NaN when missing); `breakBefore` when a gap
  // lies between it and the line before.
  void add(double t, const double* values, bool breakBefore);
  // Ends the last chunk; `needed` is false when the page's own level shows every line, and then
  // a run of less than one chunk writes nothing.
  void finish(bool needed);

  // For the page: {"chunks": [[rows, first time, last time], ...], "decimals": [...]}; no value
  // when nothing was written.
  nlohmann::json index() const;
  std::uint64_t bytes() const { return bytes_; }
  std::size_t files() const { return index_.size(); }

  // Appends the code of one step: its zigzag (0, -1, 1, -2 ... as 0, 1, 2, 3 ...) in groups of
  // five bits, low first, each the character kCodes[group] for the last group and
  // kCodes[32 + group] when more follow. A missing value is "~".
  static constexpr const char* kCodes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz$%";
  static void encode(std::string& out, std::int64_t step);

 private:
  void flush();

  DetailFolder& folder_;
  std::string name_;
  std::vector<double> scales_;
  std::vector<std::string> columns_;  // the current chunk's codes, time first
  std::vector<std::int64_t> last_;    // last value of each column (units of its last digit)
  std::vector<std::size_t> breaks_;   // rows of the chunk after a gap
  std::size_t rows_ = 0;
  double from_ = 0, to_ = 0;  // earliest and latest time of the chunk
  struct Chunk {
    std::size_t rows;
    double from, to;
  };
  std::vector<Chunk> index_;
  std::uint64_t bytes_ = 0;
};

}  // namespace vantrix::report
