#pragma once
// The error convention of the plug-in: every procedure that does more than
// get or set a field runs its body through `Guard` with its label and its own
// code. An error that the plug-in raised itself (source "RarureRodoDi") passes
// unchanged; any other is written to the error log once, by the innermost
// procedure that met it, and replaced by that procedure's code with the
// description "Quavrel internal error".
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/handler.hpp"

namespace trelmont {

inline constexpr std::string_view kSource = "RarureRodoDi";
inline constexpr std::string_view kInternalError = "Quavrel internal error";

// Process-wide error state (one thread, one copy).
struct ErrorsState {
  bool InIDE = false;
  std::string LogFilePath;
  bool LoggingStarted = false;
  // A host that runs one command a process (kestrin) names it here: the
  // log is shared by every run, so the run's lines follow one line of this
  // text, of the kind "Run", written when the run first writes to the log,
  // and again before a line where another run has written since this one's
  // last, and counted in none of the counts below. Empty: no such line.
  std::string RunHeading;
  // What the run's log lines said of it beyond errors: marks skipped and
  // values held at their nearest faithful form.
  std::int64_t SkippedMarks = 0;
  std::int64_t HeldValues = 0;
  // The lines said of held values: a part's line of a kind holds them all
  // (`PartLines`), so the other notices are `NoticeLines` less these.
  std::int64_t HeldLines = 0;
  // Lines written to the log file, of every kind, and of them the errors and
  // the notices (held values and other remarks).
  std::int64_t LinesLogged = 0;
  std::int64_t ErrorLines = 0;
  std::int64_t NoticeLines = 0;
  // The copy that a handler of the saving form keeps of the error it handles.
  std::int32_t ErrNumber = 0;
  std::string ErrSource;
  std::string ErrDescription;
};
ErrorsState& Errors();
// Keeps `e` in the process-wide copy (`ErrNumber`, `ErrSource`,
// `ErrDescription`), as a handler does first.
void SaveError(const rt::Error& e);

// What a log line is: a failure (error); a mark a conversion left out
// (warning); a value held at its nearest faithful form, or another remark of
// our own rules (notice). A user tells a refusal from a remark by it.
enum class LogKind { Error, Warning, Notice };

// Writes one entry of the given kind to the log at `LogFilePath`, starting
// the log on the first entry. Never raises: a failure loses the message, and
// a failed start is tried again by the next message. Before `LogFilePath` is
// set the message goes to standard error and the log is not started.
void LogLine(LogKind kind, std::string_view message) noexcept;

// An entry of the type error: what the procedures log of a failure.
void LogError(std::string_view message) noexcept;

// False unless called again while a call is under way (never, in the product).
bool InDevelopmentEnvironment();

// The convention that `Guard` applies.
const rt::Convention& Convention();

template <class F>
auto Guard(std::string_view label, std::int32_t code, F&& body) -> decltype(body()) {
  return rt::guard(Convention(), label, code, std::forward<F>(body));
}

// The saving form: `onError` sees the saved copy first and may end the
// procedure normally (see rt::guardSaving).
template <class F, class H>
auto GuardSaving(std::string_view label, std::int32_t code, F&& body, H&& onError) -> decltype(body()) {
  return rt::guardSaving(Convention(), label, code, std::forward<F>(body), std::forward<H>(onError));
}

// A failure that a procedure detects itself: logs `logMessage` (when given)
// and raises `code` as the plug-in's own error.
[[noreturn]] inline void Fail(std::int32_t code, std::string_view logMessage = {}) {
  rt::failAt(Convention(), code, logMessage);
}

// A code that callers take as an answer (record absent, no next record, user
// cancel): raised without a log line.
[[noreturn]] inline void Answer(std::int32_t code) { rt::answerWith(Convention(), code); }

// An answer taken where it arises instead of raised: the process-wide copy
// holds what a handler that caught `Answer(code)` would have kept.
inline void KeepAnswer(std::int32_t code) { rt::keepAnswer(Convention(), code); }

// True when `e` is the plug-in's own error with exactly this number.
inline bool IsCode(const rt::Error& e, std::int32_t code) { return e.number() == code && e.source() == kSource; }

// Every line written to the error log is also handed to the observer, if one
// is set (tests and the command-line host watch the log through it), with or
// without its kind: there is one observer, and setting either form replaces it.
void SetErrorLogObserver(std::function<void(const std::string&)> observer);
void SetErrorLogKindObserver(std::function<void(LogKind, const std::string&)> observer);

// Back to the initial process-wide state (tests only).
void ResetErrorsForTesting();

}  // namespace trelmont
