/*
 * Keeps one non-owning module pointer, null at first; asking for the module before one is set
 * raises an error.
 */
#include "host/current.hpp"

#include "runtime/error.hpp"

namespace host {
namespace {
Module*& current() {
  static Module* m = nullptr;
  return m;
}
}  // namespace

Module& CurrentModule() {
  if (!current()) rt::raiseRuntime(rt::err::FileNotFound, "quavrel.fxt");
  return *current();
}

void SetCurrentModule(Module* module) { current() = module; }

}  // namespace host
