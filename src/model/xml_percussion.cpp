/*
 * Empties the percussion list on request and at destruction, where no exception may escape.
 */
#include "model/xml_percussion.hpp"

#include "common/errors.hpp"
#include "records/answers.hpp"

namespace trelmont {

XmlPercussions::~XmlPercussions() {
  try {
    RemoveAll();
  } catch (...) {
    // The base releases whatever is left.
  }
}

void XmlPercussions::RemoveAll() {
  Guard("XmlPercussions RemoveAll error ", answers::Code(0x800406EE), [&] {
    // Positions count from 1, so unsigned n ends at 0 without wrapping.
    for (std::size_t n = List().count(); n >= 1; --n) List().remove(n);
  });
}

}  // namespace trelmont
