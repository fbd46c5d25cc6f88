#pragma once
// Message boxes. The system asks through `msgBox`; what shows the box is a
// service: a recording one in tests, a terminal one in the command-line host.
// No service ever waits for a person: an answer not given beforehand is the
// box's default button.
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace rt {

namespace mb {
// Buttons (low bits), icons and default button, as the runtime numbers them.
inline constexpr int OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
inline constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
inline constexpr int DefaultButton1 = 0, DefaultButton2 = 256, DefaultButton3 = 512;
// Answers.
inline constexpr int OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
}  // namespace mb

// The default caption of a box whose caller gives none.
inline constexpr const char* kDefaultCaption = "Kestrin for Finale";

struct MessageBoxCall {
  std::string text;
  int buttons = 0;
  std::string caption;
};

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  virtual int show(const MessageBoxCall& call) = 0;
};

// The answers a box offers, in button order, and the one its flags make default.
std::vector<int> answersOf(int buttons);
int defaultAnswer(int buttons);
std::string answerName(int answer);
// "ok", "yes", ... to an answer; 0 when the word names none.
int answerFromName(const std::string& word);

// Keeps every box shown and answers from a queue, then with the default button.
class RecordingMessageBoxes : public MessageBoxService {
 public:
  int show(const MessageBoxCall& call) override;
  void queueAnswer(int answer) { answers_.push_back(answer); }
  const std::vector<MessageBoxCall>& calls() const { return calls_; }
  void clear() { calls_.clear(); }

 private:
  std::vector<MessageBoxCall> calls_;
  std::deque<int> answers_;
};

// Prints each box to a stream (its lines ending in LF, control characters
// escaped) and takes its answer from those given on the command line, in
// order; an answer that the box does not offer, or none left, gives the
// default button.
class TerminalMessageBoxes : public MessageBoxService {
 public:
  TerminalMessageBoxes(std::ostream& out, std::vector<int> answers);
  int show(const MessageBoxCall& call) override;

 private:
  std::ostream& out_;
  std::deque<int> answers_;
};

// The service in force (a terminal one on standard error until one is set).
MessageBoxService& messageBoxes();
void setMessageBoxService(std::shared_ptr<MessageBoxService> service);

int msgBox(const std::string& text, int buttons = mb::OKOnly, const std::string& caption = {});

}  // namespace rt
