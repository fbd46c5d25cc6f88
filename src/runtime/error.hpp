#pragma once
// The raised error of the component runtime: a number, a source and a
// description travel together from the failing statement up through every
// handler to the entry point that shows them. An error that a handler
// logged where it was raised also carries that log text, its cause, so that
// the entry point can tell the user why.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace rt {

class Error : public std::exception {
 public:
  Error(std::int32_t number, std::string source, std::string description, std::string cause = {});

  std::int32_t number() const noexcept { return number_; }
  const std::string& source() const noexcept { return source_; }
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }
  // What was logged for the error where it was raised; empty when nothing was.
  const std::string& cause() const noexcept { return cause_; }

 private:
  std::int32_t number_;
  std::string source_;
  std::string description_;
  std::string cause_;
  std::string what_;
};

// The source of every error that the runtime stand-ins raise themselves.
inline constexpr std::string_view kRuntimeSource = "KestrinRuntime";

// Runtime error numbers that callers compare or that appear in descriptions.
namespace err {
inline constexpr std::int32_t InvalidCall = 5;       // invalid procedure call or argument
inline constexpr std::int32_t Overflow = 6;
inline constexpr std::int32_t OutOfMemory = 7;
inline constexpr std::int32_t Subscript = 9;         // subscript out of range
inline constexpr std::int32_t DivisionByZero = 11;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t InternalError = 51;
inline constexpr std::int32_t BadFileName = 52;
inline constexpr std::int32_t FileNotFound = 53;
inline constexpr std::int32_t FileAlreadyExists = 58;
inline constexpr std::int32_t InputPastEnd = 62;
inline constexpr std::int32_t PermissionDenied = 70;
inline constexpr std::int32_t PathFileAccess = 75;
inline constexpr std::int32_t PathNotFound = 76;
inline constexpr std::int32_t ObjectNotSet = 91;
inline constexpr std::int32_t ResourceNotFound = 326;
inline constexpr std::int32_t InvalidPropertyValue = 380;
inline constexpr std::int32_t CannotCreateObject = 429;
inline constexpr std::int32_t NoAutomation = 430;
inline constexpr std::int32_t NoSuchMember = 438;
inline constexpr std::int32_t DuplicateKey = 457;
inline constexpr std::int32_t DialogCancel = 32755;
}  // namespace err

// The usual description of a runtime error number ("Overflow", ...).
std::string runtimeDescription(std::int32_t number);

[[noreturn]] void raise(std::int32_t number, std::string source, std::string description);

// A runtime error with its usual description, or with `detail` appended in
// parentheses where it helps the reader of a log; raiseRuntime raises it.
Error runtimeError(std::int32_t number, std::string_view detail = {});
[[noreturn]] void raiseRuntime(std::int32_t number, std::string_view detail = {});

// Turns whatever is in flight into a raised error: an rt::Error as it is,
// std::bad_alloc as "Out of memory", any other exception as an internal error.
Error currentError();

}  // namespace rt
