#pragma once
// The error convention of the MuseData converter: every failure leaves it as
// an rt::Error with the source "MuseDataQuavrel" and a number 0x80040000 + n.
// A procedure runs its body through `Guard`, which passes the converter's own
// errors unchanged and renumbers anything else under the procedure's label.
// The converter keeps no log.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/error.hpp"
#include "runtime/handler.hpp"

namespace vannoway {

inline constexpr std::string_view kSource = "MuseDataQuavrel";

extern const rt::Convention kConvention;

// The raised value of the converter's code n.
constexpr std::int32_t code(std::uint32_t n) { return static_cast<std::int32_t>(0x80040000u + n); }

// Codes that callers compare or tests name.
namespace codes {
inline constexpr std::uint32_t InitializeXml = 6003, XmlParse = 6004, MuseDataLoad = 6005, MuseDataSave = 6006,
                               QuietEnd = 6007, Load = 6008, NextRecord = 6009, AddText = 6014, ParseComment = 6022,
                               ParseCommentToggle = 6023, ParseEnd = 6026, BadEndRecord = 6027,
                               ParseInitialLine = 6030, Line5 = 6032, GroupLine = 6033, ParseSingleLineComment = 6037,
                               CreateIdentification = 6040, ParseAfterFine = 6046, CleanseComment = 6047,
                               Reset = 6051, Save = 6053, SaveData = 6054, SaveHeader = 6055, SaveComment = 6065,
                               NoPart = 6066, NoScorePart = 6067, GetText = 6073, SetOwnXml = 6074,
                               SetUseOwnXml = 6075, FromOwnXml = 6076, ToOwnXml = 6077, FileNotFound = 6078,
                               NoElement = 6079, MaybeXml = 6082;
// Damaged files that would give a score the definitions refuse.
inline constexpr std::uint32_t NoMusic = 6025, NoMeasure = 6031, NoOctave = 6036, OpenCommentBlock = 6024;
// Records whose time, and so the time of what follows, cannot be known.
inline constexpr std::uint32_t NoDuration = 6028, NoDivisions = 6029;
inline constexpr std::uint32_t ParseAttributes = 0x1783, ParseBackupForward = 0x1784, ParseBarLine = 0x1785,
                               ParseCueGrace = 0x1788, CreateNoteType = 0x177B, ConvertBase40 = 0x177C,
                               ConvertDigit = 0x177D, CueGraceType = 0x177F, ParseNotations = 0x1792,
                               ParseNoteRecord = 0x1793, ParseStage2Data = 0x1797, InitTracks = 0x17A4,
                               SaveAttributes = 0x17A8, SaveBackupForward = 0x17A9, SaveLyrics = 0x17AC,
                               SaveNote = 0x17AE, ConvertToDigit = 0x17B5, SaveNotations = 0x17B6,
                               ConvertToBase40 = 0x17B7, SaveVoice = 0x17B8;
}  // namespace codes

// Runs a procedure's body under the convention: "label" is the text in front
// of the caught number ("MuseData Load error ").
template <class F>
auto Guard(std::string_view label, std::uint32_t n, F&& body) -> decltype(body()) {
  return rt::guard(kConvention, label, code(n), std::forward<F>(body));
}

// A failure the converter detects itself: its code and its own text.
[[noreturn]] void Fail(std::uint32_t n, std::string description);

// True for an error of the converter's own source.
inline bool isOwn(const rt::Error& e) { return e.source() == kSource; }

// Runs one step of a procedure that goes on when a step fails: an error from
// elsewhere is dropped, the converter's own passes on.
template <class F>
void SkipOnFailure(F&& step) {
  try {
    step();
  } catch (...) {
    rt::Error e = rt::currentError();
    if (isOwn(e)) throw e;
  }
}

}  // namespace vannoway
