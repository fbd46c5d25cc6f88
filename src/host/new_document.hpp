#pragma once
// The built-in template of a new document: what a freshly made score holds
// as far as the system reads it, and no frame holders, so that it counts as
// empty. What does not depend on its size (fonts, preferences, options, the
// chord suffix library) comes from resources/host/new-document.txt.
// docs/ARCHITECTURE.md lists its records.
#include "host/document.hpp"

namespace host {

struct TemplateShape {
  int measures = 20;  // 1 to 32767
  int staves = 1;     // 1 to 32767
  // A new document has a font 0, the default text font. Documents without
  // one exist (files made before it, damaged tables); tests ask for them.
  bool fontZero = true;
  // The host version the document is made for, as a year.
  int version = kNewestVersion;
};

Document newDocument(const TemplateShape& shape = {});

}  // namespace host
