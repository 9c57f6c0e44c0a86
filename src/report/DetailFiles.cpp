/*
 * Stores rows of numbers as compact text chunks, each a small script file, in a folder that gets
 * its final name only at commit. A writer turns each value into a whole count of its last decimal,
 * keeps the difference from the value before it in that column, and writes a chunk when
 * kRowsPerChunk rows are collected. The first chunk written makes the temporary folder, so a run
 * without chunks makes none. Call finish() on each writer before reading its index(), and commit()
 * only once the writers are done.
 */
#include "report/DetailFiles.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "files/FileError.h"

namespace vantrix::report {
namespace {

namespace fs = std::filesystem;

std::string join(const std::string& dir, const std::string& name) { return (fs::path(dir) / name).string(); }

// The process's file mode mask, read without changing it (umask() would, for every thread).
fs::perms creationMask() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  // Stays 022 when the status file can't be opened or has no Umask line.
  unsigned mask = 022;
  if (status) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    }
    std::fclose(status);
  }
  return static_cast<fs::perms>(mask & 0777);
}

}  // namespace

DetailFolder::DetailFolder(std::string outDir) : outDir_(std::move(outDir)) {}

// An uncommitted folder is removed with its chunks. The error code keeps a failed removal from
// throwing out of the destructor.
DetailFolder::~DetailFolder() {
  if (!temp_.empty() && !committed_) {
    std::error_code error;
    fs::remove_all(temp_, error);
  }
  removeReplaced();
}

void DetailFolder::removeReplaced() {
  if (replaced_.empty()) return;
  std::error_code error;
  fs::remove_all(replaced_, error);
  replaced_.clear();
}

const std::string& DetailFolder::path() {
  std::lock_guard lock(made_);
  if (temp_.empty()) {
    // A name of its own that nobody can have planted (mkdtemp makes it, or fails).
    std::string pattern = join(outDir_, ".report-data.part-XXXXXX");
    if (!mkdtemp(pattern.data())) {
      throw files::FileError(join(outDir_, "report-data") +
                             ": cannot make a folder: " + std::strerror(errno));
    }
    temp_ = pattern;
    // mkdtemp makes it for its owner only; the folder is read like the page beside it.
    std::error_code error;
    // With a mask of 022 this gives 0755.
    fs::permissions(temp_, fs::perms::all & ~creationMask(), error);
  }
  return temp_;
}

void DetailFolder::commit() {
  std::string final = join(outDir_, "report-data");
  std::error_code error;
  // The old chunks go first: they belong to the page that is being replaced.
  if (fs::exists(fs::symlink_status(final, error))) {
    std::string old = join(outDir_, ".report-data.old-" + std::to_string(getpid()));
    fs::rename(final, old, error);
    if (error) throw files::FileError(final + ": cannot be replaced: " + error.message());
    replaced_ = old;
  }
  // No chunk was written: the old folder is already out of the way and nothing takes its place.
  if (temp_.empty()) return;
  fs::rename(temp_, final, error);
  if (error) throw files::FileError(final + ": cannot be put in place: " + error.message());
  committed_ = true;
}

DetailWriter::DetailWriter(DetailFolder& folder, std::string name, const std::vector<int>& decimals)
    : folder_(folder), name_(std::move(name)), columns_(decimals.size()), last_(decimals.size(), 0) {
  for (int d : decimals) scales_.push_back(std::pow(10.0, d));
}

DetailWriter::~DetailWriter() = default;

void DetailWriter::encode(std::string& out, std::int64_t step) {
  // Zigzag puts the sign in the lowest bit, so small steps of either sign stay short: 3 becomes 6,
  // -20 becomes 39. Five bits go into each character, lowest first, and codes from 32 up say that
  // more follow: 39 is written as codes 39 and 1.
  std::uint64_t zigzag = (static_cast<std::uint64_t>(step) << 1) ^ static_cast<std::uint64_t>(step >> 63);
  while (zigzag >= 32) {
    out += kCodes[32 + (zigzag & 31)];
    zigzag >>= 5;
  }
  out += kCodes[zigzag];
}

void DetailWriter::add(double t, const double* values, bool breakBefore) {
  if (!std::isfinite(t)) return;
  if (rows_ == 0) {
    from_ = to_ = t;
    // Differences restart from 0, so each chunk can be decoded without the one before.
    std::fill(last_.begin(), last_.end(), 0);
    for (std::string& column : columns_) column.reserve(3 * kRowsPerChunk);
  }
  // Holds the row's number within its chunk; a break before the very first row of all is not
  // recorded.
  if (breakBefore && (rows_ > 0 || !index_.empty())) breaks_.push_back(rows_);
  from_ = std::min(from_, t);
  to_ = std::max(to_, t);
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // Column 0 is the time, so `values` holds one entry fewer than there are columns.
    double v = c == 0 ? t : values[c - 1];
    double scaled = v * scales_[c];
    // Values beyond 2^53 units cannot come from the files' fields; such a value is left out.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e15) {
      columns_[c] += '~';
      // last_ stays as it was: the next value's difference is from the last one present.
      continue;
    }
    // The values are printed numbers, a hair from a whole count of their last digit.
    auto n = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    encode(columns_[c], n - last_[c]);
    last_[c] = n;
  }
  if (++rows_ == kRowsPerChunk) flush();
}

void DetailWriter::flush() {
  if (rows_ == 0) return;
  std::string path = join(folder_.path(), name_ + "-" + std::to_string(index_.size()) + ".js");
  nlohmann::json breaks = breaks_;
  std::string text = "vantrixDetail(\"" + name_ + "\"," + std::to_string(index_.size()) +
                     ",{\"breaks\":" + breaks.dump() + ",\"columns\":[";
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    text += (c > 0 ? ",\"" : "\"") + columns_[c] + "\"";
    columns_[c].clear();
  }
  text += "]});\n";
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Buffered text may reach the disk only at fclose, so its failure counts as a failed write.
  if (file && std::fclose(file) != 0) ok = false;
  if (!ok) throw files::FileError(path + ": cannot be written: " + std::strerror(errno));
  bytes_ += text.size();
  // Added only after the file is written, since the index's size is also the next chunk's number.
  index_.push_back({rows_, from_, to_});
  breaks_.clear();
  rows_ = 0;
}

void DetailWriter::finish(bool needed) {
  // Rows that never filled a chunk are dropped unless needed; once a chunk exists, the remainder
  // is always written.
  if (needed || !index_.empty()) flush();
  rows_ = 0;
  breaks_.clear();
  for (std::string& column : columns_) column.clear();
}

nlohmann::json DetailWriter::index() const {
  if (index_.empty()) return nullptr;
  nlohmann::json chunks = nlohmann::json::array();
  for (const Chunk& chunk : index_) chunks.push_back({chunk.rows, chunk.from, chunk.to});
  nlohmann::json decimals = nlohmann::json::array();
  for (double scale : scales_) decimals.push_back(std::lround(std::log10(scale)));
  return {{"chunks", chunks}, {"decimals", decimals}};
}

}  // namespace vantrix::report
