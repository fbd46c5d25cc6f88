#pragma once
// Score documents for the part-model tests and a way into XmlPart's private
// procedures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "dom/dom.hpp"
#include "model/xml_part.hpp"
#include "records/staff_spec.hpp"

namespace trelmont {

struct XmlPartProbe {
  static void InitializeTransposition(XmlPart& p, std::int16_t word) { p.InitializeTransposition(word); }
  static std::int16_t TransposeValue(XmlPart& p, const dom::Node& t) { return p.TransposeValue(t); }
  static std::string GetTonic(XmlPart& p, std::int16_t fifths, bool minor) { return p.GetTonic(fifths, minor); }
  static void SetClef(XmlPart& p, std::int16_t staff, bool own) { p.SetClef(staff, own); }
  static void StaffLineOffset(XmlPart& p, std::int16_t staff, std::int16_t offset) {
    p.staffAt(staff)->lineOffset = offset;
  }
};

namespace test {

// A partwise score from the text of its parts: each `parts` entry is the
// content of one part (its measures); the part list names them P1, P2, ...
// unless `ids` gives the ids.
inline dom::Document Score(std::string_view body) {
  dom::Document doc = dom::Document::create();
  doc.setProperty("SelectionLanguage", "XPath");
  std::string text = "<score-partwise version=\"1.0\">";
  text += body;
  text += "</score-partwise>";
  EXPECT_TRUE(doc.loadXML(text)) << doc.parseError().reason << "\n" << text;
  return doc;
}

// A one-part score whose part holds `measures`.
inline dom::Document OnePart(std::string_view measures) {
  std::string body = R"(<part-list><score-part id="P1"><part-name>Solo</part-name></score-part></part-list><part id="P1">)";
  body += measures;
  body += "</part>";
  return Score(body);
}

// A staff record with the given clef word, transposition word and flags.
inline std::shared_ptr<StaffSpec> Spec(std::int16_t clefs, std::int16_t transposition = 0,
                                       std::int16_t instflag = 0) {
  auto spec = std::make_shared<StaffSpec>();
  spec->Clefs(clefs);
  spec->Transposition(transposition);
  spec->Instflag(instflag);
  return spec;
}

}  // namespace test
}  // namespace trelmont
