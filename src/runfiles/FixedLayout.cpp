/*
 * Finds fields of a layout by number or by name; both walk the items in order and count only those
 * that are not literals.
 */
#include "runfiles/FixedLayout.h"

namespace vantrix::runfiles {

const LayoutItem& FixedLayout::field(std::size_t n) const {
  for (const LayoutItem& item : items_) {
    // The literal test comes first, so n counts down at fields only.
    if (item.type != FieldType::Literal && n-- == 0) return item;
  }
  return items_.back();  // callers ask only below fieldCount()
}

std::size_t FixedLayout::fieldIndex(std::string_view name) const {
  std::size_t n = 0;
  for (const LayoutItem& item : items_) {
    if (item.type == FieldType::Literal) continue;
    if (item.name == name) return n;
    ++n;
  }
  return fieldCount_;
}

}  // namespace vantrix::runfiles
