#pragma once
// The host module as the system calls it: every function by its exported
// name, with its arguments in the host's order. A by-value argument carries
// its value; a by-reference argument carries the address of the caller's
// variable, which the host may write.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

// The kinds of argument, in the order of the alternatives of Arg.
enum class ArgKind : std::uint8_t {
  I16,      // 16-bit by value
  I32,      // 32-bit by value
  I16Ref,   // 16-bit by reference
  I32Ref,   // 32-bit by reference
  Text,     // 8-bit text by value
  TextRef,  // 8-bit text by reference: the host may replace it
  Block,    // contiguous 16-bit words through the first one (sized here)
};

using Arg = std::variant<std::int16_t, std::int32_t, std::int16_t*, std::int32_t*, std::string_view, std::string*,
                         std::span<std::int16_t>>;

inline ArgKind kindOf(const Arg& a) { return static_cast<ArgKind>(a.index()); }
std::string_view argKindName(ArgKind k);

// Helpers that make the call sites read like the host's declarations.
inline Arg val16(std::int16_t v) { return Arg(std::in_place_index<0>, v); }
inline Arg val32(std::int32_t v) { return Arg(std::in_place_index<1>, v); }
inline Arg ref16(std::int16_t& v) { return Arg(std::in_place_index<2>, &v); }
inline Arg ref32(std::int32_t& v) { return Arg(std::in_place_index<3>, &v); }
inline Arg text(std::string_view bytes) { return Arg(std::in_place_index<4>, bytes); }
inline Arg textRef(std::string& bytes) { return Arg(std::in_place_index<5>, &bytes); }
inline Arg block(std::span<std::int16_t> words) { return Arg(std::in_place_index<6>, words); }

using Signature = std::vector<ArgKind>;

// The module. Record functions answer a 16-bit flag (0 = failure) widened to
// 32 bits; queries answer their value.
class Module {
 public:
  virtual ~Module() = default;
  // Calls the function `name`. A function that the module lacks raises a
  // runtime error (not of the plug-in's own source), as a missing export does.
  virtual std::int32_t call(std::string_view name, std::span<Arg> args) = 0;
};

// The error a call of a function that the module lacks raises.
[[noreturn]] void raiseMissingFunction(std::string_view name);
inline constexpr std::int32_t kMissingFunctionError = 453;

}  // namespace host
