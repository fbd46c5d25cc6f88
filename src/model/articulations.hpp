#pragma once
// The articulation vocabulary: one host articulation definition paired with
// the score element (or two, for a compound symbol) that it stands for, under
// a Name. The Name is what export and import agree on: export classifies a
// definition into it, import forms it from the elements of a note and finds
// or makes the definition.
//
// Names: an element name ("staccato", "mf", "fermata"); two element names
// joined by a blank for a compound symbol ("accent tenuto"); an element name
// and a qualifier ("arpeggiate up", "inverted-mordent long", "pedal start",
// "snap-pizzicato down"); or "fingering-" and a digit 0 to 5.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dom/dom.hpp"
#include "model/keyed_collection.hpp"
#include "records/articulations.hpp"
#include "records/fonts.hpp"

namespace trelmont {

class XmlArticulation {
 public:
  std::int16_t Number() const { return number_; }
  // The loaded (or created) definition; null when the document has none.
  const std::shared_ptr<ArticulationDefinition>& Definition() const { return definition_; }
  // The main element, not attached anywhere; null when unclassified.
  dom::Node Element() const { return element_; }
  // The second element of a compound symbol; null otherwise.
  dom::Node Element2() const { return element2_; }
  // "articulations", "ornaments", "technical", "notations", "dynamics",
  // "direction-type" or "accidental-mark"; empty when unclassified.
  const std::string& Parent() const { return parent_; }
  const std::string& Name() const { return name_; }
  // Horizontal position of an assignment made on import, in page units.
  std::int16_t Posadd() const { return posadd_; }

  // Classifies the document's definition `number` by its font and character.
  // A definition that does not exist leaves everything empty.
  void Create(std::int16_t number, dom::Document& score);

  // Creates and saves a definition for `name` in the preferences' font; false
  // (and nothing written) for a name or font it cannot make.
  bool CreateDefinition(std::string_view name, const DefaultFontPrefs& prefs, std::int32_t finaleVersion);

  // A new, unsaved assignment of this definition to an entry. `mode` is the
  // definition's placement mode (0 note-head side, 1 stem side, 2 above,
  // 3 below); the assignment reads back flipped (`ArticulationFlipped`)
  // exactly when `flip` asks it to, wherever 16 bits can place it.
  std::unique_ptr<Articulation> CreateForFinale(std::int32_t entry, std::int16_t mode, bool flip);

 private:
  std::int16_t number_ = 0;
  std::shared_ptr<ArticulationDefinition> definition_;
  dom::Node element_;
  dom::Node element2_;
  std::string parent_;
  std::string name_;
  std::int16_t posadd_ = 0;
};

// The elements of a Name, made in `score` and not attached: the main one and
// the second one of a compound (null otherwise). Used when a definition is
// classified, so that what the export writes is what the import reads back.
void ArticulationElements(std::string_view name, dom::Document& score, dom::Node& element, dom::Node& element2);

// The Name of one articulation element by itself (the import's side of the
// grammar): "fingering-" and its text, "pedal start", "arpeggiate down",
// "inverted-mordent long", the text of an accidental mark, else the tag. What
// depends on the note (the stem that turns "snap-pizzicato" into
// "snap-pizzicato up") or on the import's renamings is the caller's.
std::string ArticulationName(const dom::Node& element);

// The Name of two elements that form one symbol ("accent tenuto"), or empty
// when the pair is not such a symbol.
std::string CompoundArticulationName(std::string_view first, std::string_view second);

// Whether an assignment lies on the other side of its definition's placement
// mode, read from the place its symbol is drawn at (`place`: the
// assignment's vertical offset plus the symbol's, Noteadd + Yoffset): below
// 0, or above 0 for a definition placed below (mode 3). The export reads a
// mark's side so, and the import writes every assignment to read back so.
bool ArticulationFlipped(std::int16_t mode, std::int32_t place);

// A turn drawn this far right of its note or more (its assignment's
// horizontal offset plus its symbol's) is a delayed turn: the host holds a
// delayed turn as a turn placed after its note.
inline constexpr std::int16_t kDelayedTurnOffset = 75;

// Whether a mark placed on the note-head or stem side lies above or below
// its entry: "above", "below" or empty (the converter's stem model answers).
class PlacementSide {
 public:
  virtual ~PlacementSide() = default;
  virtual std::string ConvertPlacement(std::int16_t mode, bool flip, const std::string& stem) = 0;
};

struct XmlArticulationsTraits {
  static constexpr model::CollectionInfo kInfo{
      .className = "XmlArticulations", .codes = {0x800403F5, 0x800403F6, 0x800403F7, 0x800403F8, 0x800403F9}};
  static std::string Key(const XmlArticulation& a) { return std::to_string(a.Number()); }
  static std::string AddWords(const XmlArticulation&, const std::string& key) { return " for articulation " + key; }
};

// The catalogue of one conversion, keyed by the definition number.
class XmlArticulations : public model::KeyedCollection<XmlArticulation, XmlArticulationsTraits> {
 public:
  // A new, unsaved assignment of the catalogued definition `key` to an
  // entry, flipped when the requested placement ("above", "below" or empty)
  // is not where the definition's placement mode puts it for the entry's stem
  // direction. Null for an empty key; a key the catalogue lacks is an error.
  std::unique_ptr<Articulation> CreateForFinale(std::int32_t entry, const std::string& key, PlacementSide& side,
                                                const std::string& placement, const std::string& stem);
};

}  // namespace trelmont
