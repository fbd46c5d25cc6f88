/*
 * Builds one shared convention on first use: a copy of Convention() with a null bypass.
 */
#include "records/host_functions.hpp"

namespace trelmont::records {

const rt::Convention& AlwaysInForce() {
  static const rt::Convention c = [] {
    rt::Convention always = Convention();
    always.bypass = nullptr;
    return always;
  }();
  return c;
}

}  // namespace trelmont::records
