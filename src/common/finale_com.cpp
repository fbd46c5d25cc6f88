/*
 * Calls the host program's functions by name and gives the rest of the program typed C++ versions
 * of them. A wrapper packs its arguments into `host::Arg` values, `Host` passes them to the
 * current module, and the 32-bit answer is returned whole or cut down by `Low16`. Texts go to the
 * host through `rt::toAnsi` and come back through `rt::fromAnsi`. Except for the three mass-edit
 * calls, the work runs inside a `Guard` with a label and code of its own. `DefaultMusicDirectory`
 * sits on top, combining several wrappers with an INI lookup.
 */
#include "common/finale_com.hpp"

#include <array>
#include <optional>

#include "common/errors.hpp"
#include "common/win_api.hpp"
#include "host/current.hpp"
#include "runtime/codepage.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

// One call of the host module, arguments in the host's order.
template <class... A>
std::int32_t Host(std::string_view name, A... args) {
  // The pack's size fixes the array's length, so a call without arguments hands over an empty
  // array.
  std::array<host::Arg, sizeof...(A)> a{args...};
  return host::CurrentModule().call(name, a);
}

// Flags and 16-bit answers: only the low 16 bits count.
std::int16_t Low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

// For host functions that take no arguments. An answer of 0 is not treated as a failure here: it
// goes back to the caller, who must decide what it means.
std::int16_t Unchecked16(std::string_view label, std::int32_t code, std::string_view name) {
  return Guard(label, code, [&] { return Low16(Host(name)); });
}

// A text result the host fills; a flag of 0 fails with `failCode` and the log
// line.
std::string FilledText(std::string_view label, std::int32_t code, std::int32_t failCode, std::string_view failText,
                       std::string_view name, host::Arg first) {
  // `failCode` marks a call the host answered with 0, while `code` belongs to the Guard around the
  // whole call. The flag is tested before `bytes` is converted, so a refused call never yields a
  // text.
  return Guard(label, code, [&] {
    std::string bytes;
    if (Low16(Host(name, first, host::textRef(bytes))) == 0) Fail(failCode, failText);
    return rt::fromAnsi(bytes);
  });
}

// `kind` is spliced into the name of the host function, so "Verse" calls "CreateVerseLyricText"
// and also gives the label "CreateVerseLyricText error ". A new kind therefore needs a host
// function named by the same pattern.
std::int16_t CreateLyricText(std::string_view kind, std::int32_t code, std::int32_t failCode,
                             const std::string& text) {
  const std::string function = "Create" + std::string(kind) + "LyricText";
  return Guard(function + " error ", code, [&] {
    // The host writes the new text's number here. If it refuses without writing, the failure
    // message shows -1.
    std::int16_t number = -1;
    const std::string bytes = rt::toAnsi(text);
    if (Low16(Host(function, host::ref16(number), host::text(bytes))) == 0)
      Fail(failCode, "Finale create of " + std::string(kind) + "Lyric raw text " + std::to_string(number) +
                         " failed");
    return number;
  });
}

}  // namespace

// The handle keeps all 32 bits. Cut to 16, a handle such as 0x00010000 would turn into 0, which
// callers take for a refused job.
std::int32_t FxStartMassEdit(std::int32_t region, std::int32_t jobSize) {
  return Host("FxStartMassEdit", host::val32(region), host::val32(jobSize));
}

// Only the low half of the answer counts, so 0x00010000 reads as 0, the same as a stop by the
// user.
std::int16_t FxMassEditProgress(std::int32_t handle, std::int16_t increment, std::int16_t instrument,
                                std::int16_t measure, std::int16_t layer) {
  return Low16(Host("FxMassEditProgress", host::val32(handle), host::val16(increment), host::val16(instrument),
                    host::val16(measure), host::val16(layer)));
}

void FxEndMassEdit(std::int32_t handle, std::int16_t cancel) {
  Host("FxEndMassEdit", host::val32(handle), host::val16(cancel));
}

// The host's answer is dropped, so only an error raised during the call reaches the Guard.
void FxCancelFinaleEdit() {
  Guard("FxCancelFinaleEdit error ", 0x800407C1, [] { Host("FxCancelFinaleEdit"); });
}

std::int16_t FxEndFinaleEdit() { return Unchecked16("FxEndlFinaleEdit error ", 0x800407C2, "FxEndFinaleEdit"); }

std::int16_t FxStartFinaleEdit(const std::string& name) {
  return Guard("FxStartFinaleEdit error ", 0x800407C3, [&] {
    // Converted inside the Guard, so an error raised by the conversion is handled under this
    // call's code too.
    const std::string bytes = rt::toAnsi(name);
    return Low16(Host("FxStartFinaleEdit", host::text(bytes)));
  });
}

std::int16_t FxFontNameToNum(const std::string& name) {
  return Guard("FxFontNameToNum error ", 0x80040453, [&] {
    const std::string bytes = rt::toAnsi(name);
    return Low16(Host("FxFontNameToNum", host::text(bytes)));
  });
}

std::string FxFontNumToName(std::int16_t number) {
  return FilledText("FxFontNumToName error ", 0x80040454, 0x80040455, "Finale FxFontNumToName function call failed",
                    "FxFontNumToName", host::val16(number));
}

std::int16_t FxGetCurrentEnigmaDocument() {
  return Unchecked16("FxGetCurrentEnigmaDocument error ", 0x800406A7, "FxGetCurrentEnigmaDocument");
}

std::int32_t FxGetMaxLayers() {
  return Guard("FxGetMaxLayers error ", 0x800407BA, [] { return Host("FxGetMaxLayers"); });
}

// The duration stays 32 bits wide: at 4096 for 4/4, a measure eight times as long lasts 32768, one
// more than a 16-bit value can hold.
std::int32_t FxGetMeasureDuration(std::int16_t instrument, std::int16_t measure) {
  return Guard("FxGetMeasureDuration error ", 0x8004034A,
               [&] { return Host("FxGetMeasureDuration", host::val16(instrument), host::val16(measure)); });
}

std::int16_t FxInstToSlot(std::int16_t instrument, std::int16_t second) {
  return Guard("FxInstToSlot error ", 0x80040267,
               [&] { return Low16(Host("FxInstToSlot", host::val16(instrument), host::val16(second))); });
}

std::int16_t FxSlotToInst(std::int16_t slot, std::int16_t second) {
  return Guard("FxSlotToInst error ", 0x80040498,
               [&] { return Low16(Host("FxSlotToInst", host::val16(slot), host::val16(second))); });
}

std::int16_t FxNoteToMidi(std::int32_t note, std::int16_t mode) {
  return Guard("FxNoteToMidi error ", 0x800406F5,
               [&] { return Low16(Host("FxNoteToMidi", host::val32(note), host::val16(mode))); });
}

std::int16_t TgfNoteToMidi(std::int32_t frame, std::int32_t entry, std::int32_t note, std::int32_t fourth) {
  return Guard("TgfNoteToMidi error ", 0x80040790, [&] {
    return Low16(Host("TgfNoteToMidi", host::val32(frame), host::val32(entry), host::val32(note), host::val32(fourth)));
  });
}

void FxUpdateLayout(std::int16_t first, bool flag) {
  Guard("FxUpdateLayout error ", 0x8004026A, [&] {
    // The flag goes over as 1 or 0, unlike in `FtxCountInstruments`.
    Host("FxUpdateLayout", host::val16(first), host::val16(flag ? std::int16_t{1} : std::int16_t{0}));
  });
}

std::int16_t FtxCountInstruments(std::int32_t first, bool second) {
  return Guard("FtxCountInstruments error ", 0x80040497, [&] {
    // True goes over as -1, which has all 16 bits set, not as 1.
    return Low16(Host("FtxCountInstruments", host::val32(first), host::val16(second ? std::int16_t{-1} : std::int16_t{0})));
  });
}

std::int16_t FtxCountItems(std::int32_t kind) {
  // The kind is narrowed before the host is reached, so 40000, for instance, raises an error
  // instead of wrapping to a negative kind.
  return Guard("FtxCountItems error ", 0x800402D4,
               [&] { return Low16(Host("FtxCountItems", host::val16(rt::checked16(kind)))); });
}

std::int16_t FtxExtractedPartIsUsed() {
  return Unchecked16("FtxExtractedPartIsUsed error ", 0x8004059F, "FtxExtractedPartIsUsed");
}

std::int32_t FtxFinaleVersion() {
  return Guard("FtxFinaleVersion error ", 0x80040464, [] { return Host("FtxFinaleVersion"); });
}

std::int16_t AnyVerseLyric() { return Unchecked16("AnyVerseLyric error ", 0x800404E2, "AnyVerseLyric"); }
std::int16_t AnyChorusLyric() { return Unchecked16("AnyChorusLyric error ", 0x800404E3, "AnyChorusLyric"); }
std::int16_t AnySectionLyric() { return Unchecked16("AnySectionLyric error ", 0x800404E4, "AnySectionLyric"); }

std::string GetRawText(std::int16_t tag, std::int16_t number) {
  return Guard("GetRawText error ", 0x800407AD, [&] {
    std::string bytes;
    // Here 0 is an ordinary answer and gives the empty text, so callers cannot tell a missing text
    // from an empty one.
    if (Low16(Host("GetRawText", host::val16(tag), host::val16(number), host::textRef(bytes))) == 0)
      return std::string();
    return rt::fromAnsi(bytes);
  });
}

void SetRawText(std::int16_t tag, std::int16_t& number, const std::string& text) {
  Guard("SetRawText error ", 0x800407AE, [&] {
    const std::string bytes = rt::toAnsi(text);
    if (Low16(Host("SetRawText", host::val16(tag), host::ref16(number), host::text(bytes))) == 0)
      Fail(0x800407AF, "Finale SetRawText function call failed");
  });
}

std::string FxGetDocumentPath(std::int16_t document) {
  return FilledText("FxGetDocumentPath error ", 0x800406A9, 0x800406A8, "Finale document path not found",
                    "FxGetDocumentPath", host::val16(document));
}

std::string FxGetFinalePath(std::int32_t kind) {
  return Guard("FxGetFinalePath error ", 0x800406A6, [&] {
    // Narrowing has to happen inside the Guard to fail under this call's code. `FilledText` takes
    // an argument that is already built, so its steps are written out here.
    const std::int16_t k = rt::checked16(kind);
    std::string bytes;
    if (Low16(Host("FxGetFinalePath", host::val16(k), host::textRef(bytes))) == 0)
      Fail(0x800406A5, "Finale path not found");
    return rt::fromAnsi(bytes);
  });
}

std::string FtxGetIniFileName() {
  return Guard("FtxGetIniFileName error ", 0x800404F0, [] {
    std::string bytes;
    if (Low16(Host("FtxGetIniFileName", host::textRef(bytes))) == 0)
      Fail(0x800404F1, "Getting Finale INI file name failed");
    // A non-zero flag can still come with an empty name, which gets a code of its own.
    // `DefaultMusicDirectory` relies on both codes.
    if (bytes.empty()) Fail(0x800404F4, "Could not find Finale INI file");
    return rt::fromAnsi(bytes);
  });
}

std::int16_t CreateVerseLyricText(const std::string& text) {
  return CreateLyricText("Verse", 0x80040436, 0x80040437, text);
}
std::int16_t CreateChorusLyricText(const std::string& text) {
  return CreateLyricText("Chorus", 0x80040432, 0x80040433, text);
}
std::int16_t CreateSectionLyricText(const std::string& text) {
  return CreateLyricText("Section", 0x80040434, 0x80040435, text);
}

std::string FxParseCaretCommand(const std::string& text, std::int16_t& literalCaret, std::int32_t tag,
                                std::int16_t& font, std::int16_t& size, std::int16_t& effects, std::int32_t& attr1,
                                std::int32_t& attr2, std::int32_t& attr3, std::int32_t& attr4) {
  // The whole text serves both as the command handed to the host and as the text named in a
  // failure.
  return FxParseCaretCommand(text, text, literalCaret, tag, font, size, effects, attr1, attr2, attr3, attr4);
}

std::string FxParseCaretCommand(std::string_view command, std::string_view text, std::int16_t& literalCaret,
                                std::int32_t tag, std::int16_t& font, std::int16_t& size, std::int16_t& effects,
                                std::int32_t& attr1, std::int32_t& attr2, std::int32_t& attr3, std::int32_t& attr4) {
  return Guard("FxParseCaretCommand error ", 0x800405B9, [&] {
    const std::string bytes = rt::toAnsi(command);
    std::string rest;
    const std::int32_t flag =
        Host("FxParseCaretCommand", host::text(bytes), host::textRef(rest), host::ref16(literalCaret),
             host::val32(tag), host::ref16(font), host::ref16(size), host::ref16(effects), host::ref32(attr1),
             host::ref32(attr2), host::ref32(attr3), host::ref32(attr4));
    // The attributes are passed by reference and nothing here restores them, so after a failure
    // they hold whatever the host left in them.
    if (Low16(flag) == 0)
      Fail(0x800405BA, "Caret command not parsed successfully: tag = " + std::to_string(tag) + ", input string = \"" +
                           std::string(text) + "\"");
    return rt::fromAnsi(rest);
  });
}

std::string DefaultMusicDirectory() {
  return GuardSaving(
      "DefaultMusicDirectory error ", 0x800404F3,
      [] {
        // From 2003 on the host is asked directly; for lower versions the folder is read from the
        // INI file.
        if (FtxFinaleVersion() >= 2003) return FxGetFinalePath(3);
        // A buffer of 260 spaces with room for the NUL after them: the whole
        // buffer comes back, the value followed by a NUL and the spaces left.
        std::string buffer(260, ' ');
        const std::string ini = FtxGetIniFileName();
        // The size 261 counts the 260 spaces plus the NUL. The fourth argument's default text
        // doubles as the mark for a missing entry.
        GetPrivateProfileString("Directories", "MusicDir", "CannotFindTheDirectory", buffer, 261, ini);
        while (!buffer.empty() && buffer.back() == ' ') buffer.pop_back();
        // The spaces must go first, since the NUL stands before them. An 8-character path leaves 8
        // characters, a NUL and 251 spaces; the loop stops at the NUL and this line removes it.
        // Spaces at the end of the value itself survive, because the NUL shields them from the
        // loop.
        if (!buffer.empty() && buffer.back() == '\0') buffer.pop_back();
        // This comparison works only after the padding and the NUL are gone.
        if (buffer == "CannotFindTheDirectory") return std::string();
        return buffer;
      },
      [](const rt::Error& e) -> std::optional<std::string> {
        // The INI file cannot be had: already logged where it was found out.
        if (IsCode(e, 0x800404F0) || IsCode(e, 0x800404F1) || IsCode(e, 0x800404F4)) return std::string();
        // Other errors get no substitute value. A failed `FxGetFinalePath`, with 0x800406A5, is
        // one of them, so it does not turn into the empty text here.
        return std::nullopt;
      });
}

}  // namespace trelmont
