#pragma once
// The one error-handler mechanism of the system. Every procedure that does
// more than get or set a field runs its body through `guard` (or
// `guardSaving` where it turns chosen errors into an ordinary ending); the
// deliverables differ only in their `Convention`.
//
// The rule: an error whose source is the convention's own passes unchanged
// (it has been numbered, and logged where the convention logs, by the
// innermost procedure that met it). Any other error is logged once, here,
// and replaced by the procedure's own code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runtime/error.hpp"

namespace rt {

struct Convention {
  // Errors of this source pass every handler unchanged (exact comparison).
  std::string_view source;
  // Called with the log line for a foreign error; null when nothing is logged.
  void (*log)(const std::string& line) = nullptr;
  // When set, the replacement error carries this description; otherwise the
  // description is the label, the caught number and ": " and the caught
  // description.
  std::string_view fixedDescription;
  // When it answers true no handler is in force: errors reach the caller as
  // they came, unlogged (the development-environment switch).
  bool (*bypass)() = nullptr;
  // Where a handler of the saving form keeps its copy of the error.
  void (*save)(const Error& e) = nullptr;
};

// "label" + number in signed decimal + ": " + description.
std::string labelledText(std::string_view label, const Error& e);

// Applies the standard steps to a caught error and raises the result; the
// log line written for a foreign error travels on as the result's cause.
[[noreturn]] void rethrowUnder(const Convention& c, std::string_view label, std::int32_t code, const Error& e);

// Raises a detected failure at a site: the message (if any) is logged and the
// site's own code is raised with the convention's source, the message as
// its cause.
[[noreturn]] void failAt(const Convention& c, std::int32_t code, std::string_view logMessage = {});

// Raises a site's code with the convention's source and no log line (a record
// that is absent, a walk that has ended: callers use these as answers).
[[noreturn]] void answerWith(const Convention& c, std::int32_t code);

// What a handler that takes such an answer keeps of it (the error answerWith
// raises, handed to `save`), for a caller that learns the answer without a
// raise.
void keepAnswer(const Convention& c, std::int32_t code);

template <class F>
auto guard(const Convention& c, std::string_view label, std::int32_t code, F&& body) -> decltype(body()) {
  if (c.bypass && c.bypass()) return body();
  try {
    return body();
  } catch (...) {
    rethrowUnder(c, label, code, currentError());
  }
}

// The saving form. `onError` sees the saved copy of the error first; it answers
// std::nullopt (or false for a void body) to go on with the standard steps, or
// a value (true for a void body) to end the procedure normally with it. It may
// itself raise.
template <class F, class H>
auto guardSaving(const Convention& c, std::string_view label, std::int32_t code, F&& body, H&& onError)
    -> decltype(body()) {
  using R = decltype(body());
  if (c.bypass && c.bypass()) return body();
  std::optional<Error> saved;
  try {
    return body();
  } catch (...) {
    saved.emplace(currentError());
  }
  if (c.save) c.save(*saved);
  if constexpr (std::is_void_v<R>) {
    if (onError(static_cast<const Error&>(*saved))) return;
  } else {
    std::optional<R> r = onError(static_cast<const Error&>(*saved));
    if (r) return std::move(*r);
  }
  rethrowUnder(c, label, code, *saved);
}

}  // namespace rt
