#pragma once
// The converter's own procedures, each over the run it is given. Each runs
// under the plug-in's error convention with the label "ToXml " + name +
// " error " and its own code.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dom/dom.hpp"

namespace trelmont {
class MeasureSpec;
class XmlPart;
}  // namespace trelmont

namespace trelmont::exporting {

struct Run;

// The score document (document.cpp).
// Creates the run's score document from the initial text of the partwise (or
// timewise) form and sets ScoreRoot.
void InitializeXml(Run& run, bool partwise);
// The initial text of a new score document.
std::string InitialScoreText(bool partwise);
// The score document turned into format version 0.6c by "to06c.xsl" from the
// definitions folder.
dom::Document TransformTo06c(Run& run);
// Writes the finished document: a MuseData part file, a 0.6c file or the
// score file with a line break between adjacent tags.
void WriteOutput(Run& run);

// The header (identification.cpp). Raises the user-cancel code, unlogged,
// when the user declines to export an unsaved document.
void InitializeHeader(Run& run);

// Document options and tables (options.cpp).
void LoadLayerPreferences(Run& run);
void LoadBeamingOptions(Run& run);
void LoadDocumentOptions(Run& run);
std::string FindOnlyLyricType();
void InitializeFreezeMusic(Run& run);
void InitializeLocales(Run& run);
void CleanupInitialTempo(Run& run);

// The part list (part_list.cpp). Decides which staff slots make one part,
// creates run.Parts and writes `part-list` with its groups and one empty
// `part` a part.
void InitializeParts(Run& run);
// Whether the staves of slots first..last can be written as one part.
bool RangeCheck(Run& run, std::int16_t first, std::int16_t last);

// Instruments (instruments.cpp).
// The score and MIDI instruments of a part, written into its `score-part`.
void LoadScoreInstruments(Run& run, dom::Node scorePart, XmlPart& part);
dom::Node LoadMidiInstrument(Run& run, const std::string& id, std::int16_t channel, std::int16_t bank,
                             std::int16_t program, std::int16_t unpitched);
// After a part is written: drops the instruments its music never names.
void PruneInstruments(XmlPart& part);
// The `instrument` of a percussion note with this MIDI key, or null when the
// part's percussion map has no instrument for it.
dom::Node CreatePercussionInstrument(Run& run, std::int16_t key, XmlPart& part);

// Loads the staff record in force at (measure, EDU) into the record the part
// holds for `staff`, takes the staff's state from it and finds where its
// style range ends (part_list.cpp).
void ReloadStaffStyle(XmlPart& part, std::int16_t staff, std::int16_t measure, std::int32_t edu);

// The measure skeleton (measures.cpp): every measure of every part, with
// the first measure's attributes, later changes, multiple rests, barlines.
void InitializeMeasures(Run& run);

// Clefs (clefs.cpp).
dom::Node CreateClef(Run& run, std::int32_t clef);
// Puts `clef` into the measure's leading `attributes`, made when there is
// none; `staff` is the clef's number, 0 for a part of one staff.
void AddClef(Run& run, dom::Node measure, dom::Node clef, std::int16_t staff);

// Keys and time signatures (signatures.cpp).
struct TimeSignature {
  std::int16_t beats = 0;
  std::int16_t divbeat = 0;  // EDU, or a composite lower list
  bool compositeUpper = false;
  bool compositeLower = false;
  bool abbreviate = false;
};
// A `key`, or null (a key of the host's own definition that cannot be
// written). `previous` is the key word in force before, absent for a part's
// first key.
// `previousKeySig` is the transposition's key change the previous key was
// written with, where a transposition changes with the key.
dom::Node CreateKey(Run& run, std::int16_t key, XmlPart& part, std::optional<std::int16_t> previous,
                    std::optional<std::int16_t> previousKeySig = std::nullopt);
// The signature the measure shows, or with instrument > 0 the one that staff
// shows.
TimeSignature ParseTimeSignature(Run& run, MeasureSpec& measure, std::int16_t instrument);
dom::Node CreateTime(Run& run, const TimeSignature& time);
// A beat duration outside the beat table: the simple form's error (its
// description names the duration) and the composite lower list's (logged).
inline constexpr std::int32_t kUnknownBeatDivision = static_cast<std::int32_t>(0x80040342);
inline constexpr std::int32_t kUnknownCompositeBeat = static_cast<std::int32_t>(0x80040490);
// The score's beats and beat type of a signature; beat type 0 when the beat
// duration is none of the table's.
void ConvertTime(std::int16_t beats, std::int16_t divbeat, std::int16_t& xmlBeats, std::int16_t& beatType);
dom::Node CreateCompositeTimeSignature(Run& run, std::int16_t beats, std::int16_t divbeat, bool upper, bool lower);
std::vector<std::string> CreateTimeUpper(std::int16_t list);
std::vector<std::string> CreateTimeLower(std::int16_t list);

// Transpositions (transpose.cpp). `initial`: the part's first measure, where
// an untransposed part gets no element; later the identity element cancels
// an earlier transposition.
dom::Node CreateTranspose(Run& run, XmlPart& part, bool initial);
dom::Node CreateTransposeChromatic(Run& run, std::int16_t interval, std::int16_t alter, bool initial);

}  // namespace trelmont::exporting
