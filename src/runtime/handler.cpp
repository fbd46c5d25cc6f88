/*
 * Turns caught or detected errors into errors of one convention. A foreign error is logged and
 * replaced once; after that its source matches, so outer handlers pass it on untouched. failAt
 * logs and raises, answerWith raises without logging, and keepAnswer hands the same error to save
 * instead of raising it.
 */
#include "runtime/handler.hpp"

namespace rt {

std::string labelledText(std::string_view label, const Error& e) {
  std::string s(label);
  s += std::to_string(e.number());
  s += ": ";
  s += e.description();
  return s;
}

void rethrowUnder(const Convention& c, std::string_view label, std::int32_t code, const Error& e) {
  if (e.source() == c.source) throw e;
  const std::string text = labelledText(label, e);
  if (c.log) c.log(text);
  // The logged text goes along as the cause in both cases, so a fixed description does not lose
  // the original number and description.
  if (!c.fixedDescription.empty()) throw Error(code, std::string(c.source), std::string(c.fixedDescription), text);
  throw Error(code, std::string(c.source), text, text);
}

void failAt(const Convention& c, std::int32_t code, std::string_view logMessage) {
  if (c.log && !logMessage.empty()) c.log(std::string(logMessage));
  const std::string description = c.fixedDescription.empty() ? std::string(logMessage) : std::string(c.fixedDescription);
  throw Error(code, std::string(c.source), description, std::string(logMessage));
}

namespace {
Error answerError(const Convention& c, std::int32_t code) {
  return Error(code, std::string(c.source), std::string(c.fixedDescription));
}
}  // namespace

void answerWith(const Convention& c, std::int32_t code) { throw answerError(c, code); }

void keepAnswer(const Convention& c, std::int32_t code) {
  if (c.save) c.save(answerError(c, code));
}

}  // namespace rt
