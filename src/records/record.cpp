/*
 * Builds the labels and failure texts of the record operations and checks array subscripts, either
 * answering a plain false or raising an error that quotes the index.
 */
#include "records/record.hpp"

namespace trelmont::records {

std::string Label(std::string_view operation, std::string_view className) {
  std::string s = "Finale ";
  s += operation;
  s += className;
  s += " error ";
  return s;
}

std::string SiteText(std::string_view lead, std::string_view name, const std::string& keys) {
  std::string s(lead);
  s += name;
  if (!keys.empty()) {
    s += ' ';
    s += keys;
  }
  s += " failed";
  return s;
}

// Keys {5, 3} with a count of 1 give "5"; a count of 0 gives an empty string, for which SiteText
// adds no blank.
std::string KeysText(std::initializer_list<std::int64_t> keys, int count) {
  std::string s;
  int i = 0;
  for (std::int64_t k : keys) {
    if (i++ == count) break;
    if (!s.empty()) s += ", ";
    s += std::to_string(k);
  }
  return s;
}

}  // namespace trelmont::records

namespace trelmont::records {

const rt::Convention& UnloggedConvention() {
  // The convention is copied once, at the first call, and that copy serves every later one.
  static const rt::Convention c = [] {
    rt::Convention u = Convention();
    u.log = nullptr;
    u.fixedDescription = {};
    return u;
  }();
  return c;
}

bool LoggedSubscript::Check(std::int32_t index, int lo, int count, bool isLet) const {
  if (index >= lo && index < lo + count) return true;
  // Nothing is returned after this call, so Fail must always raise.
  Fail(code, std::string(isLet ? let : get) + std::to_string(index));
}

bool LoggedSubscriptCheck(std::string_view className, std::int32_t code, std::string_view property,
                          std::int32_t index, int lo, int count, bool isLet) {
  if (index >= lo && index < lo + count) return true;
  std::string text(className);
  text += isLet ? " Let " : " Get ";
  text += property;
  // The upper bound is inclusive here: lo 1 and count 4 read "between 1 and 4".
  text += " subscript must be between " + std::to_string(lo) + " and " + std::to_string(lo + count - 1) + ", not " +
          std::to_string(index);
  Fail(code, text);
}

// This default raises nothing out of range; a class that wants a logged error overrides it, as
// MidiPatch does.
bool DataBase::Subscript(std::string_view, std::int32_t index, int lo, int count, bool) const {
  return index >= lo && index < lo + count;
}

}  // namespace trelmont::records
