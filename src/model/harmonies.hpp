#pragma once
// The chord-symbol vocabulary: a chord suffix named by a harmony kind and the
// degrees that qualify it, read from the suffix's playback keys (semitones
// from the root, six to a ChordPlayback record). Export writes the kind and
// degrees of each suffix it meets; import names the document's suffixes and
// finds the one whose Name a `harmony` element gives (HarmonyName).
//
// Name: the kind, then, with degrees, "-degrees" and for each degree "-" type
// "-" value "-" alter ("minor-sixth-degrees-add-9-0", "major-degrees-alter-5--1").
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "dom/dom.hpp"
#include "model/keyed_collection.hpp"

namespace trelmont {

struct HarmonyDegree {
  std::int16_t value = 0;
  std::int16_t alter = 0;  // -1, 0 or 1
  std::string type;        // "add", "alter" or "subtract"
};

// The Name of a kind and its degrees.
std::string HarmonyName(const std::string& kind, const std::vector<HarmonyDegree>& degrees);

// The Name a `harmony` element gives: its trimmed kind, and its degrees'
// trimmed texts in document order; empty without a kind. A degree that lacks
// one of its three children is an error.
std::string HarmonyName(const dom::Node& harmony);

class XmlHarmony {
 public:
  std::int16_t Number() const { return number_; }
  const std::string& Kind() const { return kind_; }
  std::int16_t DegreeCount() const { return static_cast<std::int16_t>(degreeElements_.size()); }
  // Degree element i (1 to DegreeCount), null outside.
  dom::Node Degrees(std::int16_t i) const;
  // Keys read, all of them counted; Keys(i) holds the first 16 (0 outside).
  std::int16_t KeyCount() const { return keyCount_; }
  std::int16_t Keys(std::int16_t i) const;
  std::int16_t LastInci() const { return lastInci_; }
  const std::string& Name() const { return name_; }

  // Reads and classifies chord suffix `number` (0: the plain major chord).
  // Degree elements are made in `score` and not attached.
  void Create(std::int16_t number, dom::Document& score);

 private:
  bool Present(int key) const { return key >= -14 && key <= 14 && present_[static_cast<std::size_t>(key + 14)]; }
  // What the triads on the lower root found, read by the later stages.
  struct ChordTraits;
  void Classify();
  bool AllPresent(std::initializer_list<int> keys) const;
  // The distinct count is a, or a + 1 with the root an octave below.
  bool CountIs(int a) const { return distinct_ == a || (distinct_ == a + 1 && Present(-12)); }
  void AddDegree(std::int16_t value, std::int16_t alter, const char* type);
  void ClassifyTriads(ChordTraits& traits);
  void ClassifyRootPosition();
  void ClassifyAddedTones(ChordTraits& traits);
  void ClassifyExtended(const ChordTraits& traits);
  void ClassifyFourKeyVoicings();

  std::int16_t number_ = 0;
  std::string kind_;
  std::vector<dom::Node> degreeElements_;
  std::vector<std::int16_t> keys_;
  std::int16_t keyCount_ = 0;
  std::int16_t lastInci_ = 0;
  std::string name_;
  bool present_[29] = {};
  int distinct_ = 0;
  std::vector<HarmonyDegree> degrees_;
};

struct XmlHarmoniesTraits {
  static constexpr model::CollectionInfo kInfo{
      .className = "XmlHarmonies", .codes = {0x8004063C, 0x8004063D, 0x8004063E, 0x8004063F, 0x80040640}};
  static std::string Key(const XmlHarmony& h) { return std::to_string(h.Number()); }
  static std::string AddWords(const XmlHarmony&, const std::string& key) { return " for harmony " + key; }
};

// The catalogue of one conversion, keyed by the suffix number.
using XmlHarmonies = model::KeyedCollection<XmlHarmony, XmlHarmoniesTraits>;

}  // namespace trelmont
