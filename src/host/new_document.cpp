#include "host/new_document.hpp"

#include <initializer_list>
#include <utility>

#include "host/document_file.hpp"
#include "runtime/error.hpp"

namespace host {

namespace resources {
extern const std::string_view new_document;  // resources/host/new-document.txt, embedded
}  // namespace resources

namespace {

using Values = std::initializer_list<std::pair<std::string_view, std::int32_t>>;

void add(Document& doc, std::string_view kindName, Key key, Values values) {
  const KindSpec& kind = *findKind(kindName);
  Record r = doc.blank(kind);
  for (const auto& [name, value] : values) r.nums[kind.field(name)->slot] = value;
  doc.put(kind, key, std::move(r));
}

Key k(std::int32_t a, std::int32_t b = 0, std::int32_t c = 0) { return Key{{a, b, c}}; }

// Read once: the text is ours and fixed at build time, so a fault in it is
// a build fault that every test of a new document shows.
const Document& sizeIndependentDefaults() {
  static const Document defaults = [] {
    Document d;
    readDocumentText(resources::new_document, d, "resources/host/new-document.txt");
    return d;
  }();
  return defaults;
}

}  // namespace

Document newDocument(const TemplateShape& shape) {
  if (shape.measures < 1 || shape.measures > 32767 || shape.staves < 1 || shape.staves > 32767)
    rt::raiseRuntime(rt::err::InvalidCall, "document template shape");
  Document doc;

  // Measures in common time (a quarter is 1024 EDU) with ordinary barlines.
  for (int m = 1; m <= shape.measures; ++m)
    add(doc, "MeasureSpec", k(m), {{"Beats", 4}, {"DivBeat", 1024}, {"Meflag", kOrdinaryBarline}});
  // Staves, each in its slot of the score's staff list.
  for (int s = 1; s <= shape.staves; ++s) {
    add(doc, "StaffSpec", k(s),
        {{"StaffID", s}, {"AltFlag", kEveryLayerShown}, {"TopLines", kFiveLines}, {"MoreFlags", kItemsShown}});
    add(doc, "InstrumentUsed", k(0, s - 1), {{"Inst", s}});
  }

  // Everything that does not depend on the size: fonts, preferences,
  // options and the default libraries, from the resource file.
  const Document& defaults = sizeIndependentDefaults();
  for (const KindSpec& kind : recordKinds())
    for (const auto& [key, record] : defaults.records(kind)) doc.put(kind, key, record);
  if (!shape.fontZero) doc.erase(*findKind("FontInfo"), k(0));
  doc.setVersion(shape.version);

  // One measure-number region over the whole score, counting from 1, as a
  // new document has: the import renumbers from it (a pickup, implicit
  // measures) and the export reads the numbers back.
  add(doc, "MeasNumberRegion", k(1),
      {{"StartMeas", 1}, {"EndMeas", shape.measures + 1}, {"Base", 10}, {"Flag", 0x1000}});
  return doc;
}

}  // namespace host
