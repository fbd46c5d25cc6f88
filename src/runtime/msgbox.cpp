/*
 * Shows message boxes through a replaceable service and decodes their flags into answers. msgBox
 * fills in the caption and calls show on the service in force, which takes a queued answer or
 * falls back to the box's default. The service is held in one process-wide shared pointer, so a
 * reference from messageBoxes must not be kept across setMessageBoxService, which may destroy the
 * old service.
 */
#include "runtime/msgbox.hpp"

#include <algorithm>
#include <iostream>
#include <utility>

#include "runtime/strings.hpp"

namespace rt {

std::vector<int> answersOf(int buttons) {
  switch (buttons & 7) {
    case mb::OKCancel: return {mb::OK, mb::Cancel};
    case mb::AbortRetryIgnore: return {mb::Abort, mb::Retry, mb::Ignore};
    case mb::YesNoCancel: return {mb::Yes, mb::No, mb::Cancel};
    case mb::YesNo: return {mb::Yes, mb::No};
    case mb::RetryCancel: return {mb::Retry, mb::Cancel};
    default: return {mb::OK};
  }
}

int defaultAnswer(int buttons) {
  const std::vector<int> answers = answersOf(buttons);
  // Bits 8 and 9 hold the default's index: 292 (YesNo, Question, DefaultButton2) gives index 1,
  // which is No. An index past the last button, such as 2 on a YesNo box, is held at the last.
  std::size_t which = static_cast<std::size_t>((buttons >> 8) & 3);
  return answers[std::min(which, answers.size() - 1)];
}

std::string answerName(int answer) {
  switch (answer) {
    case mb::OK: return "ok";
    case mb::Cancel: return "cancel";
    case mb::Abort: return "abort";
    case mb::Retry: return "retry";
    case mb::Ignore: return "ignore";
    case mb::Yes: return "yes";
    case mb::No: return "no";
    default: return "?";
  }
}

int answerFromName(const std::string& word) {
  // Relies on the answers being numbered without gaps from OK to No; 0 is none of them, so it can
  // mean no match.
  for (int a = mb::OK; a <= mb::No; ++a)
    if (answerName(a) == word) return a;
  return 0;
}

int RecordingMessageBoxes::show(const MessageBoxCall& call) {
  calls_.push_back(call);
  if (answers_.empty()) return defaultAnswer(call.buttons);
  const int a = answers_.front();
  answers_.pop_front();
  return a;
}

TerminalMessageBoxes::TerminalMessageBoxes(std::ostream& out, std::vector<int> answers)
    : out_(out), answers_(answers.begin(), answers.end()) {}

int TerminalMessageBoxes::show(const MessageBoxCall& call) {
  const std::vector<int> offered = answersOf(call.buttons);
  int answer = defaultAnswer(call.buttons);
  if (!answers_.empty()) {
    const int given = answers_.front();
    // Used up even when the box does not offer it, and by boxes with a single button too: yes
    // given to an OKCancel box is dropped and the default stands.
    answers_.pop_front();
    if (std::find(offered.begin(), offered.end(), given) != offered.end()) answer = given;
  }
  // A box's lines end in CR LF, a terminal's in LF; what else the text
  // holds (a line of the file read) may hold any byte, which the terminal
  // gets escaped.
  std::string text = call.text;
  // Searching from the start each time also reduces CR CR LF to a single LF.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  out_ << "[" << printableText(call.caption.empty() ? kDefaultCaption : call.caption) << "]\n"
       << printableText(text) << "\n";
  if (offered.size() > 1) {
    out_ << "(";
    for (std::size_t i = 0; i < offered.size(); ++i) out_ << (i ? "/" : "") << answerName(offered[i]);
    out_ << ") -> " << answerName(answer) << "\n";
  }
  out_.flush();
  return answer;
}

namespace {
std::shared_ptr<MessageBoxService>& current() {
  static std::shared_ptr<MessageBoxService> service =
      std::make_shared<TerminalMessageBoxes>(std::cerr, std::vector<int>{});
  return service;
}
}  // namespace

MessageBoxService& messageBoxes() { return *current(); }

void setMessageBoxService(std::shared_ptr<MessageBoxService> service) {
  current() = service ? std::move(service) : std::make_shared<TerminalMessageBoxes>(std::cerr, std::vector<int>{});
}

int msgBox(const std::string& text, int buttons, const std::string& caption) {
  return messageBoxes().show({text, buttons, caption.empty() ? std::string(kDefaultCaption) : caption});
}

}  // namespace rt
