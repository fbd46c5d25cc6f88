#pragma once
// The host module in force: the one the plug-in's wrappers and record
// classes call. The plug-in's entry point sets it; tests set their own.
#include "host/module.hpp"

namespace host {

// The module in force. Without one, a call fails as a missing module does
// (runtime error 53, a foreign error to every caller).
Module& CurrentModule();
// Sets the module in force (null for none); the caller keeps it alive.
void SetCurrentModule(Module* module);

}  // namespace host
