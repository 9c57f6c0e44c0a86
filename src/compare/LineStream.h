// One side of a line-by-line comparison: the current line of a run file, split into its fields
// only when asked (lines equal in both files are never split), and a look at the next line's
// time for the alignment.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runfiles/FixedLayout.h"
#include "runfiles/RunFileReader.h"

namespace vantrix::compare {

class LineStream {
 public:
  // `layout` null: plain text lines (the console), never split.
  LineStream(const std::string& path, const runfiles::FixedLayout* layout);

  bool atEnd() const { return atEnd_; }
  const runfiles::RunLine& line() const { return current_; }
  void advance();
  // The fields of the current line; throws files::FileError naming the file and line when the line
  // is no line of the layout.
  const runfiles::FieldText* fields();
  // The same, for a line compared with the current line of `other` (of the same layout): fields
  // with the same text in both are parsed once.
  const runfiles::FieldText* fieldsLike(LineStream& other);
  // The first field (the time) of the current line, split alone; throws as fields() does.
  const runfiles::FieldText& time();
  // The time of the line after the current one, when there is one and it is a number. The
  // current line stays current.
  std::optional<double> peekTime();
  // Split the whole of a peeked line, not only its time: for the side whose lines are split in
  // full anyway when they differ (the other side is split like it).
  void splitWholePeekedLines() { splitWholePeeked_ = true; }

  // Complete lines the reader has given so far (all of them once atEnd()).
  std::size_t linesRead() const { return linesRead_; }
  const std::string& warning() const { return reader_.warning(); }
  const std::string& path() const { return reader_.path(); }

 private:
  [[noreturn]] void fail(const runfiles::RunLine& line, const std::string& why) const;

  runfiles::RunFileReader reader_;
  const runfiles::FixedLayout* layout_;
  runfiles::RunLine current_;
  bool atEnd_ = false;
  std::size_t linesRead_ = 0;
  bool split_ = false;
  std::vector<runfiles::FieldText> fields_;
  bool timeSplit_ = false;
  runfiles::FieldText time_;
  // After a peek the current line lives in `held_` and the next one in the reader's block.
  std::string held_;
  std::optional<runfiles::RunLine> peeked_;
  runfiles::FieldText peekedTime_;
  bool splitWholePeeked_ = false;
  std::vector<runfiles::FieldText> peekedFields_;  // with splitWholePeekedLines
};

}  // namespace vantrix::compare
