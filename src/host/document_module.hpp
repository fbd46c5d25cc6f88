#pragma once
// The stand-in's module: the host functions over a Document. The record
// functions of every kind in the table are defined at construction; the
// services (frames, metrics, texts, edit blocks, ...) are added with
// `define` by the code that builds them.
//
// For tests it records calls and injects failures.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/document.hpp"
#include "host/module.hpp"

namespace host {

// A call whose arguments do not match the function's signature: a fault in
// the calling code, never an answer of the host.
class SignatureMismatch : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// What a fault asks of the call it hits; functions that cannot do it ignore it.
struct CallContext {
  bool keysOnly = false;    // create: work out and write back the keys, make nothing
  int fieldsThenFail = -1;  // load: write this many field arguments, then fail
};

// One recorded call: the argument values before the call, the values of the
// by-reference arguments after it (by-value arguments repeat their value),
// and the answer.
struct RecordedCall {
  std::string name;
  std::vector<std::string> in;
  std::vector<std::string> out;
  std::int32_t result = 0;
  bool raised = false;
  // "LoadMeasureSpec(3, 0, &0>4, ...)": a by-reference argument shows its
  // value before and, when it changed, after.
  std::string format() const;
};

class DocumentModule : public Module {
 public:
  using Function = std::function<std::int32_t(std::span<Arg>, const CallContext&)>;

  explicit DocumentModule(Document& document);
  // The functions act on this module's document through it.
  DocumentModule(const DocumentModule&) = delete;
  DocumentModule& operator=(const DocumentModule&) = delete;

  std::int32_t call(std::string_view name, std::span<Arg> args) override;

  Document& document() { return *doc_; }
  const Document& document() const { return *doc_; }

  // Adds or replaces a function.
  void define(std::string name, Signature signature, Function fn);
  void define(std::string name, Signature signature, std::function<std::int32_t(std::span<Arg>)> fn);
  const Signature* signature(std::string_view name) const;
  std::vector<std::string> functionNames() const;

  // ---- Test support ----------------------------------------------------------
  void startRecording() { recording_ = true; }
  void stopRecording() { recording_ = false; }
  const std::vector<RecordedCall>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  // How often a function has been called since construction or resetCounts.
  int callCount(std::string_view name) const;
  // How many calls of any function, over the same time.
  int callCount() const { return totalCalls_; }
  void resetCounts();

  // Faults hit the onCall-th call of the function (counted from 1), or every
  // call when onCall is 0. Under the name kAnyFunction a fault counts the
  // calls of all functions together: failCall(kAnyFunction, k) fails the
  // k-th host call, whatever it is.
  static constexpr std::string_view kAnyFunction = "*";
  void failCall(const std::string& name, int onCall = 0);
  void failCreateAfterKeys(const std::string& name, int onCall = 0);
  void failLoadAfterFields(const std::string& name, int fields, int onCall = 0);
  void raiseOnCall(const std::string& name, int onCall = 0, std::int32_t number = kMissingFunctionError,
                   std::string source = "KestrinHost", std::string description = "Host call failed");
  void clearFaults() { faults_.clear(); }

 private:
  struct Entry {
    Signature signature;
    Function fn;
    // A function defined without the fault context is called directly.
    std::function<std::int32_t(std::span<Arg>)> plain;
    int calls = 0;  // since construction or resetCounts, kept when redefined
  };
  // The entry of a name, or null; recent names are found without hashing.
  Entry* find(std::string_view name);
  // Names are looked up as the caller gives them, without building a string.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Fault {
    enum class Action { Answer0, KeysThen0, FieldsThen0, Raise } action;
    int onCall = 0;
    int fields = 0;
    std::int32_t number = 0;
    std::string source, description;
  };
  void defineRecordFunctions();

  Document* doc_;
  std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> functions_;
  // Names found lately, by a slot that a few of their characters choose;
  // a slot is taken only after comparing the whole name. Entries are never
  // removed, so the pointers stay good.
  struct Recent {
    std::string_view name;  // the map's own key
    Entry* entry = nullptr;
  };
  static constexpr std::size_t kRecentSlots = 256;
  std::array<Recent, kRecentSlots> recent_{};
  std::map<std::string, std::vector<Fault>, std::less<>> faults_;
  std::map<std::string, int, std::less<>> missingCalls_;  // calls of names the module lacks
  int totalCalls_ = 0;
  std::vector<RecordedCall> calls_;
  bool recording_ = false;
};

}  // namespace host
