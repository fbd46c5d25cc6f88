#pragma once
// The host's services other than record operations, one procedure each, so
// that no caller touches the host module directly. Each wrapper converts its
// arguments to the host's widths (texts to the ANSI code page), calls the host
// once, and either hands the answer back unchanged or turns a failure into a
// logged, raised error of its own code.
//
// Texts are UTF-8 on this side. Arguments that the host changes are C++
// references.
#include <cstdint>
#include <string>
#include <string_view>

namespace trelmont {

// Edit blocks: one open block at a time; the export cancels its block, the
// import ends it.
void FxCancelFinaleEdit();
std::int16_t FxEndFinaleEdit();
std::int16_t FxStartFinaleEdit(const std::string& name);

// Fonts of the document's font table. A name not yet in the table is added.
std::int16_t FxFontNameToNum(const std::string& name);
// Raises kFontNotFound (logged) when the host knows no such font.
std::string FxFontNumToName(std::int16_t number);
inline constexpr std::int32_t kFontNotFound = static_cast<std::int32_t>(0x80040455);

std::int16_t FxGetCurrentEnigmaDocument();
std::int32_t FxGetMaxLayers();
// EDU of the measure on that staff (4096 for 4/4).
std::int32_t FxGetMeasureDuration(std::int16_t instrument, std::int16_t measure);
// Callers pass 0 as the second value.
std::int16_t FxInstToSlot(std::int16_t instrument, std::int16_t second);
std::int16_t FxSlotToInst(std::int16_t slot, std::int16_t second);
// `note` is a note token of a loaded frame (`Exnote`); callers pass mode 0.
std::int16_t FxNoteToMidi(std::int32_t note, std::int16_t mode);
// A note of a loaded frame: frame handle, entry index, note index; callers
// pass 0 as the fourth value.
std::int16_t TgfNoteToMidi(std::int32_t frame, std::int32_t entry, std::int32_t note, std::int32_t fourth);
void FxUpdateLayout(std::int16_t first, bool flag);
// Callers pass 0 and true.
std::int16_t FtxCountInstruments(std::int32_t first, bool second);
// Kind 1 counts measures. A kind outside 16 bits raises 0x800402D4.
std::int16_t FtxCountItems(std::int32_t kind);
std::int16_t FtxExtractedPartIsUsed();
// The host version as a year, 2000 to 2005.
std::int32_t FtxFinaleVersion();

// The progress job. These hand the host's answer back unchanged and have no
// handler of their own: the job object (MassEdit) runs them under its own.
// Start answers the job handle (0 when the host refuses the job), Progress 0
// when the user stops the job.
std::int32_t FxStartMassEdit(std::int32_t region, std::int32_t jobSize);
std::int16_t FxMassEditProgress(std::int32_t handle, std::int16_t increment, std::int16_t instrument,
                                std::int16_t measure, std::int16_t layer);
void FxEndMassEdit(std::int32_t handle, std::int16_t cancel);

std::int16_t AnyVerseLyric();
std::int16_t AnyChorusLyric();
std::int16_t AnySectionLyric();

// Raw texts keyed by (tag, number); a missing text is the empty text.
std::string GetRawText(std::int16_t tag, std::int16_t number);
// The host may assign or change `number`. Raises 0x800407AF (logged) on refusal.
void SetRawText(std::int16_t tag, std::int16_t& number, const std::string& text);

// Raise 0x800406A8 / 0x800406A5 (logged) when the host answers 0. Kind 3 of
// FxGetFinalePath is the music folder.
std::string FxGetDocumentPath(std::int16_t document);
std::string FxGetFinalePath(std::int32_t kind);
// Raises 0x800404F1 when the host answers 0 and 0x800404F4 when it answers an
// empty name (both logged).
std::string FtxGetIniFileName();

// A new lyric raw text of each kind; answers its number. Raise 0x80040437 /
// 0x80040433 / 0x80040435 (logged) on refusal.
std::int16_t CreateVerseLyricText(const std::string& text);
std::int16_t CreateChorusLyricText(const std::string& text);
std::int16_t CreateSectionLyricText(const std::string& text);

// Reads the one caret command at the start of `text` and answers the text
// after it. `literalCaret` becomes non-zero for "^^"; only the attributes that
// the command sets change (font number, size, effect bits: 1 bold, 2 italic,
// 128 hidden; the four further attributes carry the host's other state and
// are never read). Every success consumes at least one character. Raises
// 0x800405BA (logged) when the host cannot parse the command.
std::string FxParseCaretCommand(const std::string& text, std::int16_t& literalCaret, std::int32_t tag,
                                std::int16_t& font, std::int16_t& size, std::int16_t& effects, std::int32_t& attr1,
                                std::int32_t& attr2, std::int32_t& attr3, std::int32_t& attr4);
// The same for a command at the start of a long text: the host is handed
// only `command`, the start of `text` that holds the whole command (a
// command ends at its first ")"), and the answer is the rest of `command`
// after it. A failure names the whole `text`, as handing it whole would; a
// text of many commands is thus not copied once a command.
std::string FxParseCaretCommand(std::string_view command, std::string_view text, std::int16_t& literalCaret,
                                std::int32_t tag, std::int16_t& font, std::int16_t& size, std::int16_t& effects,
                                std::int32_t& attr1, std::int32_t& attr2, std::int32_t& attr3, std::int32_t& attr4);

// The folder in which the user keeps music files, or the empty text when the
// host's INI file or its entry cannot be had.
std::string DefaultMusicDirectory();

}  // namespace trelmont
