#include "compare/LineStream.h"

#include "compare/CompareError.h"
#include "runfiles/LineParse.h"

namespace vantrix::compare {

LineStream::LineStream(const std::string& path, const runfiles::FixedLayout* layout)
    : reader_(path), layout_(layout) {
  if (layout_ != nullptr) {
    fields_.resize(layout_->fieldCount());
    peekFields_.resize(layout_->fieldCount());
  }
  advance();
}

void LineStream::advance() {
  split_ = false;
  if (peeked_) {
    current_ = *peeked_;
    peeked_.reset();
    if (peekSplit_) {
      fields_.swap(peekFields_);  // both point into the reader's block, which has not moved
      split_ = true;
      peekSplit_ = false;
    }
    return;
  }
  atEnd_ = !reader_.nextText(current_);
  if (!atEnd_) linesRead_ = current_.number;
}

void LineStream::split(const runfiles::RunLine& line, std::vector<runfiles::FieldText>& fields) {
  std::string why = runfiles::parseLine(*layout_, line.text, fields.data());
  if (!why.empty()) throw CompareError(path() + ":" + std::to_string(line.number) + ": " + why);
}

const runfiles::FieldText* LineStream::fields() {
  if (!split_) {
    split(current_, fields_);
    split_ = true;
  }
  return fields_.data();
}

std::optional<double> LineStream::peekTime() {
  if (!peeked_) {
    if (atEnd_) return std::nullopt;
    held_.assign(current_.text);
    current_.text = held_;
    split_ = false;  // the fields pointed into the reader's block
    runfiles::RunLine next;
    if (!reader_.nextText(next)) return std::nullopt;
    peeked_ = next;
    linesRead_ = next.number;
  }
  if (!peekSplit_) {
    split(*peeked_, peekFields_);
    peekSplit_ = true;
  }
  if (peekFields_[0].state != runfiles::FieldState::Number) return std::nullopt;
  return peekFields_[0].value;
}

}  // namespace vantrix::compare
