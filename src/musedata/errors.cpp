#include "musedata/errors.hpp"

namespace vannoway {

// No log, no bypass: the description of a renumbered error is its label, the
// caught number and the caught description.
const rt::Convention kConvention{kSource, nullptr, {}, nullptr, nullptr};

void Fail(std::uint32_t n, std::string description) { rt::failAt(kConvention, code(n), description); }

}  // namespace vannoway
