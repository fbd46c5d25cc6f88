// The MuseData converter deliverable: its code lives in the vannoway_musedata
// layer, taken whole; `vannoway::CreateObject` makes its class.
#include "musedata/musedata.hpp"
