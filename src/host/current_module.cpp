/*
 * Keeps the module in force in a file-local pointer, which must be set before the module is asked
 * for.
 */
#include <string>

#include "host/module.hpp"
#include "runtime/error.hpp"

namespace host {
namespace {
Module* current = nullptr;
}

Module& CurrentModule() {
  if (current == nullptr) {
    rt::raise(kMissingFunctionError, std::string(rt::kRuntimeSource), "No host module is loaded");
  }
  return *current;
}

void SetCurrentModule(Module* module) { current = module; }

}  // namespace host
