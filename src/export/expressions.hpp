#pragma once
// Expressions: score expressions as measure items and staff expressions on
// entries, each looked up in the run's text expression catalogue.
#include <cstdint>
#include <memory>

#include "dom/dom.hpp"
#include "export/run.hpp"

namespace trelmont {
class ScoreExpression;
class XmlPart;
class XmlTextExpression;
}  // namespace trelmont

namespace trelmont::exporting {

// ---- Expressions (expressions.cpp) ----

// The element of a score expression assignment: a `direction`, a
// `notations` or a bare `sound`, or null. `beforeFirstNote` tells the caller
// to put it before the staff's first note of the measure.
dom::Node LoadScoreExpression(Run& run, ScoreExpression& assignment, XmlPart& part, std::int16_t slot,
                              bool& beforeFirstNote, std::int16_t staff);
// Places the staff expressions of an entry: marks into `notations`, the
// others as directions in front of `note`, the last child of `measure`.
void LoadStaffExpression(Run& run, dom::Node measure, dom::Node note, dom::Node notations, std::int32_t entnum,
                         XmlPart& part, std::int16_t staff);
// The catalogue entry of text expression `number`, classified on first use.
std::shared_ptr<XmlTextExpression> TextExpressionEntry(Run& run, std::int16_t number);

}  // namespace trelmont::exporting
