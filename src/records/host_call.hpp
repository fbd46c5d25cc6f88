#pragma once
// One call of a host record function, built argument by argument in the
// host's order. Numbers go by value or by reference; a text field crosses as a
// temporary 8-bit text in the system code page and is converted back into the
// field after the call, whatever the call answered (a save included, so a
// character that the code page lacks comes back as its replacement); a block
// of 16-bit words goes by its first element.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trelmont::records {

enum class Pass { Value, Ref };

class HostCall {
 public:
  // `fields` says how `field` passes: by reference to the load and next
  // functions, by value to the save function.
  HostCall(std::string function, Pass fields);
  // The function named by an operation and a record ("Load" + "MeasureSpec").
  HostCall(std::string_view operation, std::string_view record, Pass fields);
  ~HostCall();
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;

  void key(std::int16_t& k, Pass pass);
  void key(std::int32_t& k, Pass pass);
  void value(std::int16_t v);
  void value(std::int32_t v);
  void field(std::int16_t& f);
  void field(std::int32_t& f);
  void field(std::string& utf8);
  void block(std::span<std::int16_t> words);
  // By reference whatever the function (a field that the host may assign
  // even when it saves).
  void ref(std::int16_t& f);
  void ref(std::int32_t& f);

  // Calls the host; true when the 16-bit answer is not 0. Texts are converted
  // back before it returns or raises.
  bool run();

 private:
  struct Impl;
  // The state of a call, taken from those that finished calls left behind
  // (their argument lists and names keep their room), or made.
  static std::unique_ptr<Impl> take();
  // Those states, emptied (per thread).
  static std::vector<std::unique_ptr<Impl>>& spares();
  std::unique_ptr<Impl> impl_;
};

}  // namespace trelmont::records
