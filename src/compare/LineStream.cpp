#include "compare/LineStream.h"

#include "files/FileError.h"
#include "runfiles/LineParse.h"

namespace vantrix::compare {

namespace {

// Run-file lines are short: a block of 256 KiB read by the kernel is still in the core's cache
// when its lines are searched and split (4 MiB blocks measured 8 % more user time). The console's
// lines keep the reader's default room.
std::size_t blockSizeFor(const runfiles::FixedLayout* layout) {
  return layout != nullptr ? std::size_t{1} << 18 : std::size_t{1} << 22;
}

}  // namespace

LineStream::LineStream(const std::string& path, const runfiles::FixedLayout* layout)
    : reader_(path, blockSizeFor(layout)), layout_(layout) {
  if (layout_ != nullptr) fields_.resize(layout_->fieldCount());
  advance();
}

void LineStream::advance() {
  split_ = false;
  timeSplit_ = false;
  if (peeked_) {
    current_ = *peeked_;
    peeked_.reset();
    // Split by peekTime, pointing into the reader's block, which has not moved since.
    time_ = peekedTime_;
    timeSplit_ = true;
    if (splitWholePeeked_) {
      // Swapping hands over the fields without copying and leaves the old buffer for the next
      // peek.
      fields_.swap(peekedFields_);
      split_ = true;
    }
    return;
  }
  atEnd_ = !reader_.nextText(current_);
  if (!atEnd_) linesRead_ = current_.number;
}

void LineStream::fail(const runfiles::RunLine& line, const std::string& why) const {
  throw files::FileError(path() + ":" + std::to_string(line.number) + ": " + why);
}

const runfiles::FieldText* LineStream::fields() {
  if (!split_) {
    std::string why = runfiles::parseLine(*layout_, current_.text, fields_.data());
    if (!why.empty()) fail(current_, why);
    split_ = true;
  }
  return fields_.data();
}

const runfiles::FieldText* LineStream::fieldsLike(LineStream& other) {
  if (!split_) {
    const runfiles::FieldText* like = other.fields();
    std::string why =
        runfiles::parseLineLike(*layout_, current_.text, fields_.data(), other.line().text, like);
    if (!why.empty()) fail(current_, why);
    split_ = true;
  }
  return fields_.data();
}

const runfiles::FieldText& LineStream::time() {
  if (split_) return fields_[0];
  if (!timeSplit_) {
    // When the time alone cannot be split, the full parse supplies the reason for the error.
    if (!runfiles::splitFirstField(*layout_, current_.text, &time_)) return fields()[0];  // throws
    timeSplit_ = true;
  }
  return time_;
}

std::optional<double> LineStream::peekTime() {
  if (!peeked_) {
    if (atEnd_) return std::nullopt;
    // The current line moves out of the reader's block; its fields move with it.
    const char* from = current_.text.data();
    held_.assign(current_.text);
    current_.text = held_;
    auto rebase = [&](runfiles::FieldText& field) {
      field.raw = std::string_view(held_.data() + (field.raw.data() - from), field.raw.size());
    };
    if (split_) {
      for (runfiles::FieldText& field : fields_) rebase(field);
    }
    if (timeSplit_) rebase(time_);
    runfiles::RunLine next;
    if (!reader_.nextText(next)) return std::nullopt;
    peeked_ = next;
    // Counts the peeked line already, so the count runs one ahead of the current line until
    // advance().
    linesRead_ = next.number;
    if (splitWholePeeked_) {
      peekedFields_.resize(layout_->fieldCount());
      std::string why = runfiles::parseLine(*layout_, next.text, peekedFields_.data());
      if (!why.empty()) fail(next, why);
      peekedTime_ = peekedFields_[0];
    } else if (!runfiles::splitFirstField(*layout_, next.text, &peekedTime_)) {
      std::vector<runfiles::FieldText> fields(layout_->fieldCount());
      fail(next, runfiles::parseLine(*layout_, next.text, fields.data()));
    }
  }
  if (peekedTime_.state != runfiles::FieldState::Number) return std::nullopt;
  return peekedTime_.value;
}

}  // namespace vantrix::compare
