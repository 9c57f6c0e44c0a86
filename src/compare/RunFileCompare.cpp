/*
 * Compares two files first by their bytes and, when these differ, line by line. Run files go
 * through RunFileComparer, which pairs lines by time and measures numeric differences column by
 * column against the tolerances; consoles are paired by position, and just the values of their
 * closing summaries are weighed against tolerances. Both paths fill one FileComparison while two
 * LineStreams advance, and findings must be recorded before a stream moves on. finish then derives
 * the verdict from the counts, so it has to run after both streams have ended.
 */
#include "compare/RunFileCompare.h"

#include <cmath>
#include <deque>
#include <limits>

#include "compare/LineCompare.h"
#include "compare/LineStream.h"
#include "compare/SameBytes.h"
#include "runfiles/ConsoleLog.h"

namespace vantrix::compare {
namespace {

using runfiles::FieldState;
using runfiles::FieldText;

// Stands in a plot row for a column without a numeric difference.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kPlotBuckets = 1000;
// Powers of ten up to 1e22 are exact as doubles and 1e23 is not, which is why inSteps stops at 22
// decimals.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Starts a comparison: names, presence and the byte check.
FileComparison begin(const std::string& name, const std::string& oldPath, const std::string& newPath) {
  FileComparison out;
  out.name = name;
  out.oldPath = oldPath;
  out.newPath = newPath;
  out.inOld = out.inNew = true;
  ByteComparison bytes = compareBytes(oldPath, newPath);
  out.oldBytes = bytes.oldBytes;
  out.newBytes = bytes.newBytes;
  // Differs is provisional here; finish settles the verdict once the lines have been compared.
  out.verdict = bytes.same ? Verdict::Identical : Verdict::Differs;
  return out;
}

// WithinTolerance needs at least one difference that a tolerance covers and nothing beyond it; a
// reader's warning counts as a difference. Files whose bytes differ without any finding in their
// lines therefore stay Differs.
void finish(FileComparison& out, const LineStream& o, const LineStream& n, bool summaryOnlyWithin) {
  out.comparedLines = true;
  out.oldLines = o.linesRead();
  out.newLines = n.linesRead();
  for (const LineStream* s : {&o, &n}) {
    if (!s->warning().empty()) out.warnings.push_back(s->warning());
  }
  bool differs = out.differingLines > 0 || out.onlyInOld > 0 || out.onlyInNew > 0 ||
                 out.lineEndDifferences > 0 || !out.warnings.empty();
  bool within = out.withinToleranceLines > 0 || summaryOnlyWithin;
  out.verdict = !differs && within ? Verdict::WithinTolerance : Verdict::Differs;
}

std::string lineEndName(bool crlf) { return crlf ? "CR LF" : "LF"; }

// Two printed values differ by a whole number of steps of their last digit; the difference of
// their doubles is off by a few units in the last place (48.3538001 - 48.3538000 gives
// 1.00000008e-07). Rounded to those steps it is the double of the decimal difference, so that
// it meets a tolerance typed as that decimal exactly (1e-7 is within --tolerance lat_deg=1e-7).
double inSteps(double difference, int decimals) {
  if (!std::isfinite(difference) || decimals < 0 || decimals > 22) return difference;
  double scale = kPowersOfTen[decimals];
  double steps = std::round(difference * scale);
  // Dividing two exact values rounds once: 1.00000008e-07 with 7 decimals gives 1 step, and 1 /
  // 1e7 is the very double that 1e-7 is read as. A product that overflowed to infinity fails the
  // test and the plain difference is returned.
  return std::fabs(steps) < 9007199254740992.0 ? steps / scale : difference;  // below 2^53: exact
}

// Walks two run files of one layout and writes its findings straight into the FileComparison
// given, whose paths must be set beforehand since the streams open them on construction. One index
// f serves a line's fields, out_.columns, row_ and fieldStart_.
class RunFileComparer {
 public:
  RunFileComparer(FileComparison& out, const runfiles::FixedLayout& layout, const Tolerances& tolerances)
      : out_(out),
        old_(out.oldPath, &layout),
        new_(out.newPath, &layout),
        only_(out),
        plot_(layout.fieldCount(), kPlotBuckets),
        row_(layout.fieldCount(), kNaN) {
    // Start of each field within the line, counted from 0, with literals adding their length but
    // no column of their own. A field of width 10, a one-character literal and a second field give
    // the starts 0 and 11.
    std::size_t column = 0;
    for (const runfiles::LayoutItem& item : layout.items()) {
      if (item.type == runfiles::FieldType::Literal) {
        column += item.text.size();
        continue;
      }
      fieldStart_.push_back(column);
      column += static_cast<std::size_t>(item.width);
      ColumnDifferences c;
      c.name = item.name;
      c.unit = item.unit;
      c.label = item.label;
      c.decimals = item.decimals;
      c.tolerance = tolerances.of(c.name);
      out_.columns.push_back(std::move(c));
    }
    // The first field is the time. Without a tolerance for it, two times must be equal to count as
    // the same step in align.
    timeTolerance_ = out_.columns.front().tolerance.value_or(0);
    old_.splitWholePeekedLines();  // an old line is split in full when it differs; the new one like it
  }

  void run() {
    while (!old_.atEnd() || !new_.atEnd()) {
      if (old_.atEnd()) {
        onlyIn(Side::New);
      } else if (new_.atEnd()) {
        onlyIn(Side::Old);
      } else if (old_.line().crlf == new_.line().crlf && old_.line().text == new_.line().text) {
        // Equal lines are passed over unsplit and add no row to the plot. A difference in line
        // ends alone does not come here but reaches comparePair.
        old_.advance();
        new_.advance();
      } else {
        switch (align()) {
          case Step::OnlyOld: onlyIn(Side::Old); break;
          case Step::OnlyNew: onlyIn(Side::New); break;
          case Step::Pair: comparePair(); break;
        }
      }
    }
    out_.series = plot_.result();
    finish(out_, old_, new_, false);
  }

 private:
  enum class Step { Pair, OnlyOld, OnlyNew };

  // Two lines that differ: the same output step, or a line that the other file lacks? Lines are
  // in time order; the earlier line is taken as missing from the other file when the next line
  // of its own file still comes no later than the other file's line. Otherwise the two are one
  // step whose time differs.
  Step align() {
    const FieldText& a = old_.time();
    const FieldText& b = new_.time();
    if (a.state != FieldState::Number || b.state != FieldState::Number ||
        runfiles::sameFieldText(a.raw, b.raw)) {
      return Step::Pair;
    }
    double oldTime = a.value, newTime = b.value;  // kept: a peek moves the current line
    if (std::fabs(newTime - oldTime) <= timeTolerance_) return Step::Pair;
    // With no time tolerance, old times 1.0, 1.5 against a new 1.5: the next old line is not later
    // than 1.5, so 1.0 is only in the old file. With old times 1.0, 2.0 the lines at 1.0 and 1.5
    // are paired, and the time itself differs.
    if (oldTime < newTime) {
      std::optional<double> next = old_.peekTime();
      if (next && *next <= newTime + timeTolerance_) return Step::OnlyOld;
    } else {
      std::optional<double> next = new_.peekTime();
      if (next && *next <= oldTime + timeTolerance_) return Step::OnlyNew;
    }
    return Step::Pair;
  }

  void noteFirst(std::size_t column) {
    // Must be called before either stream advances, since it shows their current lines.
    if (out_.first) return;
    out_.first = FirstDifference{shown(old_), shown(new_), column};
  }

  void onlyIn(Side side) {
    LineStream& stream = side == Side::Old ? old_ : new_;
    if (!out_.first) {
      std::size_t column = 1;
      if (!old_.atEnd() && !new_.atEnd()) column += firstDifferingIndex(old_.line().text, new_.line().text);
      noteFirst(column);
    }
    // The line is split in full although just its time is recorded, so that a malformed one still
    // throws.
    const FieldText* fields = stream.fields();
    only_.add(side, stream.line().number, fields[0].trimmed());
    stream.advance();
  }

  void comparePair() {
    const FieldText* a = old_.fields();
    const FieldText* b = new_.fieldsLike(old_);
    const runfiles::RunLine& oldLine = old_.line();
    const runfiles::RunLine& newLine = new_.line();
    bool differs = false, within = false;
    std::size_t mark = 0;
    for (std::size_t f = 0; f < out_.columns.size(); ++f) {
      // row_ is reused from pair to pair; without this reset an earlier line's difference would be
      // plotted again.
      row_[f] = kNaN;
      if (runfiles::sameFieldText(a[f].raw, b[f].raw)) continue;
      ColumnDifferences& column = out_.columns[f];
      auto here = [&] {
        return FieldPair{oldLine.number, newLine.number, std::string(a[f].raw), std::string(b[f].raw)};
      };
      bool beyond = true;
      if (a[f].state == FieldState::Number && b[f].state == FieldState::Number) {
        double difference = inSteps(b[f].value - a[f].value, column.decimals);
        double size = std::fabs(difference);
        row_[f] = difference;
        // The largest difference includes those within tolerance. On a tie the earlier place is
        // kept.
        if (!column.largest || size > *column.largest) {
          column.largest = size;
          column.largestAt = here();
        }
        if (column.tolerance && size <= *column.tolerance) {
          ++column.withinTolerance;
          within = true;
          beyond = false;
        } else {
          ++column.differing;
        }
      } else {
        if (column.notComparable++ == 0) column.firstNotComparable = here();
      }
      // The mark goes to the first field beyond its tolerance, counted from 1: a field starting at
      // 11 whose text first differs at index 3 gives column 15.
      if (beyond && !differs) {
        differs = true;
        mark = fieldStart_[f] + firstDifferingIndex(a[f].raw, b[f].raw) + 1;
      }
    }
    if (oldLine.crlf != newLine.crlf) {
      if (out_.lineEndDifferences++ == 0) {
        out_.firstLineEndDifference =
            FieldPair{oldLine.number, newLine.number, lineEndName(oldLine.crlf), lineEndName(newLine.crlf)};
      }
      // A difference in line ends alone is marked just past the text, at column 81 for a line of
      // 80 characters.
      if (!differs) mark = oldLine.text.size() + 1;
      differs = true;
    }
    // A line is counted once: as differing when any field or its line end is, else as within
    // tolerance.
    if (differs) {
      ++out_.differingLines;
      noteFirst(mark);
    } else if (within) {
      ++out_.withinToleranceLines;
    }
    double x = a[0].state == FieldState::Number ? a[0].value : b[0].finite();
    plot_.add(x, row_.data());
    // Advancing comes last, because a, b, oldLine and newLine all refer to what the streams
    // currently hold.
    old_.advance();
    new_.advance();
  }

  FileComparison& out_;
  LineStream old_, new_;
  OnlyInOneLog only_;
  page::MinMaxDecimator plot_;
  std::vector<double> row_;
  std::vector<std::size_t> fieldStart_;
  double timeTolerance_ = 0;
};

// The last lines of a console, where its run summary stands (a blank line and seven lines).
class Tail {
 public:
  void push(std::string_view line) {
    // Copied, since the view given points to text that does not outlast the stream's later
    // advances.
    lines_.emplace_back(line);
    if (lines_.size() > 8) lines_.pop_front();  // the blank line before it too
  }
  std::optional<runfiles::RunSummary> summary(const std::string& path) const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    return runfiles::parseConsoleLog(text, path).summary;
  }

 private:
  std::deque<std::string> lines_;
};

// Summary values printed differently; returns whether all of them are within tolerance.
bool compareSummaries(const runfiles::RunSummary& a, const runfiles::RunSummary& b,
                      const Tolerances& tolerances, std::vector<SummaryDifference>& out) {
  // Stays true when no value differs, so the caller also checks that `out` is not empty.
  bool allWithin = true;
  for (const runfiles::SummaryField& oldField : a.fields) {
    const runfiles::SummaryField* newField = b.find(oldField.name);
    if (newField == nullptr || newField->raw == oldField.raw) continue;
    std::size_t point = oldField.raw.find('.');
    // Taken from the old value as printed: 12.340 has 6 characters with the point at index 2,
    // which gives 3 decimals.
    int decimals = point == std::string::npos ? 0 : static_cast<int>(oldField.raw.size() - point - 1);
    SummaryDifference d{
        oldField.name, oldField.unit, oldField.label, decimals, oldField.raw, newField->raw, {}, false};
    // A value that is no number on either side keeps withinTolerance false, and so makes the whole
    // result false.
    if (oldField.state == FieldState::Number && newField->state == FieldState::Number) {
      d.difference = inSteps(newField->value - oldField.value, decimals);
      std::optional<double> tolerance = tolerances.of(oldField.name);
      d.withinTolerance = tolerance && std::fabs(*d.difference) <= *tolerance;
    }
    allWithin = allWithin && d.withinTolerance;
    out.push_back(std::move(d));
  }
  return allWithin;
}

}  // namespace

FileComparison compareRunFile(const runfiles::RunFileLayout& file, const std::string& oldPath,
                              const std::string& newPath, const Tolerances& tolerances) {
  FileComparison out = begin(std::string(file.fileName), oldPath, newPath);
  if (out.verdict == Verdict::Identical) return out;
  RunFileComparer(out, file.layout, tolerances).run();
  return out;
}

FileComparison compareConsole(const std::string& name, const std::string& oldPath, const std::string& newPath,
                              const Tolerances& tolerances) {
  FileComparison out = begin(name, oldPath, newPath);
  if (out.verdict == Verdict::Identical) return out;
  LineStream o(oldPath, nullptr), n(newPath, nullptr);
  OnlyInOneLog only(out);
  Tail oldTail, newTail;
  std::deque<std::size_t> recentDifferences;  // line numbers of the last differing lines
  auto noteFirst = [&](std::size_t column) {
    if (!out.first) out.first = FirstDifference{shown(o), shown(n), column};
  };
  while (!o.atEnd() || !n.atEnd()) {
    if (o.atEnd() || n.atEnd()) {
      LineStream& rest = o.atEnd() ? n : o;
      noteFirst(1);
      only.add(o.atEnd() ? Side::New : Side::Old, rest.line().number, "");
      (o.atEnd() ? newTail : oldTail).push(rest.line().text);
      rest.advance();
      continue;
    }
    const runfiles::RunLine& a = o.line();
    const runfiles::RunLine& b = n.line();
    if (a.text != b.text || a.crlf != b.crlf) {
      std::size_t column = firstDifferingIndex(a.text, b.text) + 1;
      if (a.text == b.text) {
        if (out.lineEndDifferences++ == 0) {
          out.firstLineEndDifference =
              FieldPair{a.number, b.number, lineEndName(a.crlf), lineEndName(b.crlf)};
        }
      }
      ++out.differingLines;
      noteFirst(column);
      // Both streams have advanced together up to here, so the old line's number is the new line's
      // too.
      recentDifferences.push_back(a.number);
      if (recentDifferences.size() > 7) recentDifferences.pop_front();
    }
    oldTail.push(a.text);
    newTail.push(b.text);
    o.advance();
    n.advance();
  }

  // Differing lines that all lie in both summaries, with every differing value within its
  // tolerance, make the consoles equal within tolerance.
  bool summaryWithin = false;
  std::optional<runfiles::RunSummary> oldSummary = oldTail.summary(oldPath);
  std::optional<runfiles::RunSummary> newSummary = newTail.summary(newPath);
  if (oldSummary && newSummary) {
    bool allWithin = compareSummaries(*oldSummary, *newSummary, tolerances, out.summary);
    std::size_t summaryStart = std::max(o.linesRead(), n.linesRead()) - 6;  // its empty first line
    std::size_t inSummary = 0;
    for (std::size_t line : recentDifferences) inSummary += line > summaryStart ? 1 : 0;
    // At most 7 line numbers are kept, so with 9 differing lines inSummary cannot reach 9 and the
    // consoles stay different. The same holds when the summary's lines differ but none of its
    // values do.
    if (allWithin && inSummary == out.differingLines && out.lineEndDifferences == 0 && !out.summary.empty()) {
      // The count is moved over, not copied, because finish takes any remaining differing line as
      // a difference.
      out.withinToleranceLines = out.differingLines;
      out.differingLines = 0;
      summaryWithin = true;
    }
  }
  finish(out, o, n, summaryWithin);
  return out;
}

}  // namespace vantrix::compare
