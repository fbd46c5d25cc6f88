/*
 * Builds the ID of a measure item and keeps the item list sorted while items arrive. The measure
 * added last forms a block at the end of the list: blockStart_ is its first position, lowest_ and
 * highest_ its range of Edu values. AddSorted compares with these fields first and scans the block
 * only when the new Edu lies within the range.
 */
#include "model/measure_items.hpp"

namespace trelmont {

void MeasureItem::Rebuild() {
  id_ = itemType_ + "," + std::to_string(cmper_) + "," + std::to_string(inci_) + "," + std::to_string(measure_);
}

void MeasureItems::Add(const ItemPtr& item) {
  // When this raises, as for a duplicate ID, the block fields below keep their values.
  KeyedCollection::Add(item);
  if (Count() == 1 || item->Measure() != lastMeasure_) {
    blockStart_ = Count();
    lowest_ = item->Edu();
  }
  lastMeasure_ = item->Measure();
  highest_ = item->Edu();
}

void MeasureItems::AddSorted(const ItemPtr& item) {
  const std::string key = item->ID();
  auto words = [&] { return " for MeasureItem " + key + " in measure " + std::to_string(item->Measure()); };
  model::GuardWithWords(
      "MeasureItems AddSorted error ", answers::Code(0x800404A4), words, model::AddFailure::Logged, [&] {
        auto& list = List();
        const std::int16_t m = item->Measure();
        const std::int32_t e = item->Edu();
        auto insertBefore = [&](std::int32_t position) { list.insert(static_cast<std::size_t>(position), key, item); };
        if (list.empty() || m > lastMeasure_) {
          list.add(key, item);
          lastMeasure_ = m;
          blockStart_ = static_cast<std::int32_t>(list.count());
          lowest_ = highest_ = e;
        } else if (m < lastMeasure_) {
          insertBefore(blockStart_);
          // The block has moved up by one: an item put in at position 4 leaves the block starting
          // at 5.
          ++blockStart_;
        } else if (e < lowest_) {
          insertBefore(blockStart_);
          lowest_ = e;
        } else if (e <= highest_) {
          const auto count = static_cast<std::int32_t>(list.count());
          // The first item of the block cannot be greater than e, so the scan starts at the
          // second. With Edu values 10, 20, 30, a new 20 goes in before 30.
          for (std::int32_t i = blockStart_ + 1; i <= count; ++i) {
            if (list.item(static_cast<std::size_t>(i))->Edu() > e) return insertBefore(i);
          }
          list.add(key, item);
        } else {
          list.add(key, item);
          highest_ = e;
        }
      });
}

}  // namespace trelmont
