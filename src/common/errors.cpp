/*
 * Keeps the process-wide error state and turns messages into event log entries. The convention
 * handed to the runtime's guards points back here, to `logLine`, `inIDE` and `SaveError`, while
 * direct callers enter at `LogLine`. State, log and observer are function-local statics, built on
 * first use, so they do not depend on initialization order across source files.
 */
#include "common/errors.hpp"

#include <iostream>

#include "common/skipped_marks.hpp"
#include "runtime/eventlog.hpp"

namespace trelmont {
namespace {

rt::EventLog& eventLog() {
  static rt::EventLog log;
  return log;
}

std::function<void(LogKind, const std::string&)>& observer() {
  static std::function<void(LogKind, const std::string&)> o;
  return o;
}

void logLine(const std::string& line) { LogError(line); }
bool inIDE() { return Errors().InIDE; }

}  // namespace

ErrorsState& Errors() {
  static ErrorsState state;
  return state;
}

void SaveError(const rt::Error& e) {
  ErrorsState& saved = Errors();
  saved.ErrNumber = e.number();
  saved.ErrSource = e.source();
  saved.ErrDescription = e.description();
}

void LogError(std::string_view message) noexcept { LogLine(LogKind::Error, message); }

// The observer runs first, so it sees lines bound for standard error too; if it throws, the line
// is not written.
void LogLine(LogKind kind, std::string_view message) noexcept {
  try {
    const std::string text(message);
    if (observer()) observer()(kind, text);
    ErrorsState& s = Errors();
    if (s.LogFilePath.empty()) {
      std::cerr << "KestrinError: " << text << '\n';
      return;
    }
    if (!s.LoggingStarted) {
      eventLog().start(s.LogFilePath, 0);
      s.LoggingStarted = true;
    }
    // Before the run's first line, and again wherever another run wrote in
    // between, so that every line follows the line naming its run.
    eventLog().setHeading(s.RunHeading);
    eventLog().write(text, kind == LogKind::Error     ? rt::eventtype::Error
                           : kind == LogKind::Warning ? rt::eventtype::Warning
                                                      : rt::eventtype::Information);
    // Counted only after the write returns: a line lost to an exception, or sent to standard
    // error, leaves the counts alone.
    ++s.LinesLogged;
    if (kind == LogKind::Error) ++s.ErrorLines;
    if (kind == LogKind::Notice) ++s.NoticeLines;
  } catch (...) {
    // The log never raises: the message is lost.
  }
}

bool InDevelopmentEnvironment() {
  static std::int16_t counter = 0;
  static bool flag = false;
  if (counter == 32767) rt::raiseRuntime(rt::err::Overflow);
  ++counter;
  if (counter == 2) flag = true;
  counter = 0;
  return flag;
}

const rt::Convention& Convention() {
  static const rt::Convention c{kSource, &logLine, kInternalError, &inIDE, &SaveError};
  return c;
}

void SetErrorLogObserver(std::function<void(const std::string&)> o) {
  // Wrapping an empty function would give an observer that tests as set and throws when called,
  // losing every line.
  if (!o) {
    observer() = nullptr;
    return;
  }
  observer() = [text = std::move(o)](LogKind, const std::string& line) { text(line); };
}

void SetErrorLogKindObserver(std::function<void(LogKind, const std::string&)> o) { observer() = std::move(o); }

void ResetErrorsForTesting() {
  // Assigned in place, so references obtained from `Errors()` stay valid.
  Errors() = ErrorsState{};
  ForgetPartLines();
  eventLog() = rt::EventLog{};
  observer() = nullptr;
}

}  // namespace trelmont
