#pragma once
// The measure-attached items of one staff slot (shapes, measure texts, score
// expressions, text repeats), kept in order of measure and of position in
// the measure so that the measure writer can walk them with a cursor.
#include <cstdint>
#include <memory>
#include <string>

#include "model/keyed_collection.hpp"

namespace trelmont {

// One measure-attached record: its kind, its keys and where it stands. The
// key `ID` ("Sx,3,0,12") is rebuilt by every let of Cmper, Inci, ItemType and
// Measure; a let of Edu leaves it.
class MeasureItem {
 public:
  const std::string& ID() const { return id_; }
  std::int16_t Cmper() const { return cmper_; }
  void Cmper(std::int16_t v) { cmper_ = v, Rebuild(); }
  std::int16_t Inci() const { return inci_; }
  void Inci(std::int16_t v) { inci_ = v, Rebuild(); }
  const std::string& ItemType() const { return itemType_; }
  void ItemType(std::string v) { itemType_ = std::move(v), Rebuild(); }
  std::int16_t Measure() const { return measure_; }
  void Measure(std::int16_t v) { measure_ = v, Rebuild(); }
  std::int32_t Edu() const { return edu_; }
  void Edu(std::int32_t v) { edu_ = v; }

 private:
  void Rebuild();
  std::string id_;
  std::int16_t cmper_ = 0;
  std::int16_t inci_ = 0;
  std::string itemType_;
  std::int16_t measure_ = 0;
  std::int32_t edu_ = 0;
};

struct MeasureItemsTraits {
  static constexpr model::CollectionInfo kInfo{.className = "MeasureItems",
                                               .codes = {0x8004049F, 0x800404A0, 0x800404A1, 0x800404A2, 0x800404A3},
                                               .addFailure = model::AddFailure::InDescription};
  static std::string Key(const MeasureItem& item) { return item.ID(); }
  static std::string AddWords(const MeasureItem&, const std::string& key) { return " for MeasureItem " + key; }
};

class MeasureItems : public model::KeyedCollection<MeasureItem, MeasureItemsTraits> {
 public:
  // Appends the item and makes its measure the block being sorted.
  void Add(const ItemPtr& item);
  // Inserts the item at its place by measure and position; an item of an
  // earlier measure than the current block goes in front of that block, one
  // of the same measure and position after the items already there.
  void AddSorted(const ItemPtr& item);

 private:
  std::int16_t lastMeasure_ = 0;
  std::int32_t blockStart_ = 0;
  std::int32_t lowest_ = 0;
  std::int32_t highest_ = 0;
};

}  // namespace trelmont
