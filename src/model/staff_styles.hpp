#pragma once
// The staff-style vocabulary: the staff styles that show a measure repeat, a
// slash notation or a transposition change, under a Name. Import classifies
// the document's styles with Create, forms the Name of a `measure-repeat`,
// `slash`, `beat-repeat` or `transpose` element with StaffStyleName and makes
// a missing style with FromXml.
//
// Names: "measure-style-slash-nodots", "measure-style-slash-dots",
// "measure-style-slash-stems", "measure-style-measure-repeat-1",
// "measure-style-measure-repeat-2", and "transpose-" with the decimal 16-bit
// transposition word.
#include <cstdint>
#include <string>

#include "dom/dom.hpp"
#include "model/keyed_collection.hpp"
#include "records/staff_styles.hpp"

namespace trelmont {

class XmlStaffStyle {
 public:
  std::int16_t Number() const { return number_; }
  void Number(std::int16_t v) { number_ = v; }
  const std::string& Name() const { return name_; }
  void Name(const std::string& v) { name_ = v; }
  std::int32_t FinaleVersion() const { return finaleVersion_; }
  void FinaleVersion(std::int32_t v) { finaleVersion_ = v; }

  // Classifies a loaded staff style: Name and Number, or empty and 0.
  void Create(StaffStyle& style);

  // Creates and saves a staff style for the element (`word`: the
  // transposition word of a `transpose`, 0 to work it out from the element).
  // Another element creates nothing and changes nothing.
  void FromXml(const dom::Node& element, std::int16_t word);

 private:
  std::int16_t number_ = 0;
  std::string name_;
  std::int32_t finaleVersion_ = 0;
};

// The Name that FromXml gives the element (empty for an element it does not
// make a style for).
std::string StaffStyleName(const dom::Node& element, std::int16_t word);

struct XmlStaffStylesTraits {
  static constexpr model::CollectionInfo kInfo{
      .className = "XmlStaffStyles", .codes = {0x80040744, 0x80040745, 0x80040746, 0x80040747, 0x80040748},
      .duplicates = model::Duplicates::KeepFirst};
  static std::string Key(const XmlStaffStyle& s) { return s.Name(); }
  static std::string AddWords(const XmlStaffStyle&, const std::string& key) { return " for style " + key; }
};

// The catalogue of one import, keyed by Name. A user's document may hold two
// alike definitions: the first one catalogued stands for the Name and a later
// one of the same Name is passed over without a word.
using XmlStaffStyles = model::KeyedCollection<XmlStaffStyle, XmlStaffStylesTraits>;

}  // namespace trelmont
