/*
 * Builds the runtime's errors and gives them their standard texts. runtimeError looks up the
 * description for a number and raiseRuntime throws the result, while raise takes a source and
 * description of the caller's own. At the other end, currentError turns whatever a handler has
 * caught into the same Error type, so that callers deal with one kind of failure.
 */
#include "runtime/error.hpp"

#include <new>
#include <utility>

namespace rt {

Error::Error(std::int32_t number, std::string source, std::string description, std::string cause)
    : number_(number), source_(std::move(source)), description_(std::move(description)), cause_(std::move(cause)) {
  // Built from the members because the parameters have been moved from by now. The cause is left
  // out and is read through cause().
  what_ = source_ + " error " + std::to_string(number_) + ": " + description_;
}

std::string runtimeDescription(std::int32_t number) {
  switch (number) {
    case err::InvalidCall: return "Invalid procedure call or argument";
    case err::Overflow: return "Overflow";
    case err::OutOfMemory: return "Out of memory";
    case err::Subscript: return "Subscript out of range";
    case err::DivisionByZero: return "Division by zero";
    case err::TypeMismatch: return "Type mismatch";
    case err::InternalError: return "Internal error";
    case err::BadFileName: return "Bad file name or number";
    case err::FileNotFound: return "File not found";
    case err::FileAlreadyExists: return "File already exists";
    case err::InputPastEnd: return "Input past end of file";
    case err::PermissionDenied: return "Permission denied";
    case err::PathFileAccess: return "Path/File access error";
    case err::PathNotFound: return "Path not found";
    case err::ObjectNotSet: return "Object variable or With block variable not set";
    case err::ResourceNotFound: return "Resource with identifier not found";
    case err::InvalidPropertyValue: return "Invalid property value";
    case err::CannotCreateObject: return "ActiveX component can't create object";
    case err::NoAutomation: return "Class does not support Automation or does not support expected interface";
    case err::NoSuchMember: return "Object doesn't support this property or method";
    case err::DuplicateKey: return "This key is already associated with an element of this collection";
    case err::DialogCancel: return "Cancel was selected.";
    // Numbers outside the list, such as an application's own codes, share this text.
    default: return "Application-defined or object-defined error";
  }
}

void raise(std::int32_t number, std::string source, std::string description) {
  throw Error(number, std::move(source), std::move(description));
}

// Returns the error without throwing it. With number 5 and the detail "unknown code page 7" the
// description reads "Invalid procedure call or argument (unknown code page 7)".
Error runtimeError(std::int32_t number, std::string_view detail) {
  std::string description = runtimeDescription(number);
  if (!detail.empty()) {
    description += " (";
    description += detail;
    description += ")";
  }
  return Error(number, std::string(kRuntimeSource), std::move(description));
}

void raiseRuntime(std::int32_t number, std::string_view detail) { throw runtimeError(number, detail); }

// Call it only while an exception is being handled: a bare throw with none in flight ends the
// program. The specific types must be caught before std::exception, their base, or they would all
// become internal errors.
Error currentError() {
  try {
    throw;
  } catch (const Error& e) {
    // Returned as a copy with its cause, so it outlives the handler.
    return e;
  } catch (const std::bad_alloc&) {
    return Error(err::OutOfMemory, std::string(kRuntimeSource), runtimeDescription(err::OutOfMemory));
  } catch (const std::exception& e) {
    return Error(err::InternalError, std::string(kRuntimeSource),
                 runtimeDescription(err::InternalError) + " (" + e.what() + ")");
  } catch (...) {
    return Error(err::InternalError, std::string(kRuntimeSource), runtimeDescription(err::InternalError));
  }
}

}  // namespace rt
