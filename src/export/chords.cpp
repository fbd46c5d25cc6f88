// Chord symbols of entries. Not built yet: an entry's chord symbol gives no
// `harmony`.
#include "export/note_stream.hpp"

namespace trelmont::exporting {

dom::Node LoadChord(Run&, std::int32_t, XmlPart&) { return {}; }

}  // namespace trelmont::exporting
