/*
 * Builds a table of functions that are called by name with a list of typed arguments and that
 * create, load, save, step through or delete the records of one document. For each record kind and
 * each operation it supports, a list of slots is made once; that list gives the function's
 * signature and also tells which key or field element each argument stands for. A call is counted,
 * looked up, recorded if recording is on, checked against the signature, passed through the
 * planned faults and only then run. The functions hold the module's address and reach the document
 * through it, so the module has to stay where it was constructed.
 */
#include "host/document_module.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "host/staff_current.hpp"
#include "runtime/error.hpp"

namespace host {

// The names serve the message of a signature mismatch. A block is shown without "&" although the
// function can write through it.
std::string_view argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::I16: return "i16";
    case ArgKind::I32: return "i32";
    case ArgKind::I16Ref: return "&i16";
    case ArgKind::I32Ref: return "&i32";
    case ArgKind::Text: return "text";
    case ArgKind::TextRef: return "&text";
    case ArgKind::Block: return "block";
  }
  return "?";
}

void raiseMissingFunction(std::string_view name) {
  // `call` uses the looked-up entry right after the branch that comes here, so this must end in an
  // exception and not return.
  rt::raise(kMissingFunctionError, std::string(rt::kRuntimeSource),
            "Can't find DLL entry point " + std::string(name) + " in quavrel.fxt");
}

namespace {

// ---- Argument access ---------------------------------------------------------

std::int32_t valueOf(const Arg& a) {
  // The numbers given to std::get are the places of the alternatives in Arg, so the order of that
  // variant and these cases must change together. Texts and blocks have no single number and give
  // 0.
  switch (kindOf(a)) {
    case ArgKind::I16: return std::get<0>(a);
    case ArgKind::I32: return std::get<1>(a);
    case ArgKind::I16Ref: return *std::get<2>(a);
    case ArgKind::I32Ref: return *std::get<3>(a);
    default: return 0;
  }
}

// A 16-bit target keeps the low 16 bits, so 70000 arrives as 4464. An argument passed by value is
// left alone, which lets callers hand over every key without checking how it crosses.
void writeNumber(const Arg& a, std::int32_t v) {
  if (kindOf(a) == ArgKind::I16Ref) *std::get<2>(a) = static_cast<std::int16_t>(v);
  if (kindOf(a) == ArgKind::I32Ref) *std::get<3>(a) = v;
}

// Only the quote and the backslash are escaped; other bytes, line ends included, go through
// unchanged.
std::string quoted(std::string_view bytes) {
  std::string s = "\"";
  for (char c : bytes) {
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

// Gives the value alone, with a reference shown as what it points to; `call` puts the "&" in
// front.
std::string render(const Arg& a) {
  switch (kindOf(a)) {
    case ArgKind::Text: return quoted(std::get<4>(a));
    case ArgKind::TextRef: return quoted(*std::get<5>(a));
    case ArgKind::Block: {
      std::string s = "[";
      bool first = true;
      for (std::int16_t w : std::get<6>(a)) {
        if (!first) s += ",";
        first = false;
        s += std::to_string(w);
      }
      return s + "]";
    }
    default: return std::to_string(valueOf(a));
  }
}

// A block counts as a reference because the function can change the caller's words through it.
bool isRef(ArgKind k) { return k == ArgKind::I16Ref || k == ArgKind::I32Ref || k == ArgKind::TextRef || k == ArgKind::Block; }

// ---- Record functions --------------------------------------------------------

// One argument of a record function: a key, an element of a field (or the
// whole field for blocks and lists), or the unstored extra of a create.
struct Slot {
  // Extra arguments take a place in the signature, but the loops over keys and fields pass them
  // by.
  enum class Role { Key, Field, Extra } role;
  int key = 0;
  // Points into the field list of the kind, so that list must not be moved or changed once the
  // slots are built.
  const FieldSpec* field = nullptr;
  int element = 0;  // -1: the whole field as a block
  ArgKind kind;
};

// Only I32 fields cross as 32 bits; each other number type takes the 16-bit form.
ArgKind scalarKind(FieldType t, bool byRef) {
  const bool wide = t == FieldType::I32;
  if (byRef) return wide ? ArgKind::I32Ref : ArgKind::I16Ref;
  return wide ? ArgKind::I32 : ArgKind::I16;
}

// One operation on one record kind, in its older or newer form. Slot i describes argument i, and
// `run` reads the arguments by position without checking them again, so it relies on `call` having
// compared the signature first.
class RecordFunction {
 public:
  // `current`: the staff record's load at a position (staff, measure,
  // EDU by value in place of the keys).
  RecordFunction(const KindSpec& kind, Op op, bool newer, bool current = false)
      : kind_(kind), op_(op), newer_(newer), current_(current) {
    build();
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].role == Slot::Role::Key) keySlots_.push_back(i);
  }

  Signature signature() const {
    Signature s;
    for (const Slot& slot : slots_) s.push_back(slot.kind);
    return s;
  }

  // Answers 1 when the operation was done and 0 when it was not, for instance because the record
  // is not there.
  std::int32_t run(Document& doc, std::span<Arg> args, const CallContext& ctx) const {
    if (current_) {
      auto rec = currentStaffSpec(doc, static_cast<std::int16_t>(valueOf(args[0])),
                                  static_cast<std::int16_t>(valueOf(args[1])), valueOf(args[2]));
      // The planned partial failure writes the first fields and still answers 0. A blank record
      // stands in when none is found, so the arguments change in either case.
      if (ctx.fieldsThenFail >= 0) {
        writeFields(args, rec ? *rec : doc.blank(kind_), ctx.fieldsThenFail);
        return 0;
      }
      if (!rec) return 0;
      writeFields(args, *rec, -1);
      return 1;
    }
    Key key;
    for (std::size_t i : keySlots_) key.v[slots_[i].key] = valueOf(args[i]);
    switch (op_) {
      case OpC: return create(doc, args, key, ctx);
      case OpL: {
        const Record* rec = doc.find(kind_, key);
        if (ctx.fieldsThenFail >= 0) {
          Record r = rec ? *rec : doc.blank(kind_);
          writeFields(args, r, ctx.fieldsThenFail);
          return 0;
        }
        if (!rec) return 0;
        writeFields(args, *rec, -1);
        return 1;
      }
      case OpN: {
        const auto* found = doc.next(kind_, key);
        if (!found) return 0;
        // The found keys replace the caller's, so calling again with the same arguments goes on
        // from this record. When nothing follows, the arguments stay as they were.
        writeKeys(args, found->first);
        writeFields(args, found->second, -1);
        return 1;
      }
      case OpS: return save(doc, args, key);
      case OpD: return doc.remove(kind_, key) ? 1 : 0;
    }
    return 0;
  }

 private:
  void addKeys(bool byRef) {
    for (int i = 0; i < kind_.keyCount(); ++i) {
      // A baseline's lyric number goes by value even to create.
      const bool ref = byRef && !(kind_.keys == KeyShape::NC1C2 && i == 0);
      const bool wide = kind_.keyIs32(i);
      ArgKind k = ref ? (wide ? ArgKind::I32Ref : ArgKind::I16Ref) : (wide ? ArgKind::I32 : ArgKind::I16);
      slots_.push_back(Slot{Slot::Role::Key, i, nullptr, 0, k});
    }
  }

  // Lists and texts are settled by their type before the pass mode is looked at. Other fields go
  // by value to a save and by reference otherwise, unless Val or Ref fixes the direction. A field
  // of count 3 passed singly makes three slots, with elements 0, 1 and 2; passed as a block it
  // makes one slot with element -1.
  void addField(const FieldSpec& f) {
    const bool save = op_ == OpS;
    if (f.type == FieldType::List16) {
      slots_.push_back(Slot{Slot::Role::Field, 0, &f, -1, ArgKind::Block});
    } else if (f.type == FieldType::Text) {
      slots_.push_back(Slot{Slot::Role::Field, 0, &f, 0, save ? ArgKind::Text : ArgKind::TextRef});
    } else if (f.pass == Pass::Block || (f.pass == Pass::EachOldBlockNew && newer_)) {
      slots_.push_back(Slot{Slot::Role::Field, 0, &f, -1, ArgKind::Block});
    } else {
      bool byRef = !save;
      if (f.pass == Pass::Val) byRef = false;
      if (f.pass == Pass::Ref) byRef = true;
      for (int e = 0; e < f.count; ++e)
        slots_.push_back(Slot{Slot::Role::Field, 0, &f, e, scalarKind(f.type, byRef)});
    }
  }

  void build() {
    // Create and delete leave early because they take keys and at most a few extras, while load,
    // save and next take the keys followed by the fields of the form.
    switch (op_) {
      case OpC:
        // Keys go by reference so that the keys of the new record can be handed back.
        addKeys(true);
        if (kind_.createExtra == CreateExtra::ExtraI16) slots_.push_back(Slot{Slot::Role::Extra, 0, nullptr, 0, ArgKind::I16});
        if (kind_.createExtra == CreateExtra::ExtraFields)
          for (const FieldSpec& f : kind_.fields)
            if (f.pass == Pass::Val) addField(f);
        return;
      case OpD: addKeys(false); return;
      default: break;
    }
    if (current_) {
      // Only the staff is a key here; the measure and the EDU are extras. `run` reads all three by
      // their positions 0, 1 and 2, so this order is fixed.
      slots_.push_back(Slot{Slot::Role::Key, 0, nullptr, 0, ArgKind::I16});
      slots_.push_back(Slot{Slot::Role::Extra, 0, nullptr, 0, ArgKind::I16});
      slots_.push_back(Slot{Slot::Role::Extra, 0, nullptr, 0, ArgKind::I32});
    } else {
      // Next alone needs its keys by reference, since it writes the found ones back.
      addKeys(op_ == OpN);
    }
    const auto& fs = kind_.fields;
    for (std::size_t j = 0; j < fs.size(); ++j) {
      if (!inForm(fs[j], newer_)) continue;
      if (fs[j].pass != Pass::Ilv) {
        addField(fs[j]);
        continue;
      }
      // Consecutive interleaved arrays cross element by element.
      std::size_t g = j;
      while (g < fs.size() && fs[g].pass == Pass::Ilv && inForm(fs[g], newer_)) ++g;
      // Two arrays A and B of count 3 give the order A0 B0 A1 B1 A2 B2. The count of the first
      // array drives the whole group, so arrays standing side by side need equal counts.
      for (int e = 0; e < fs[j].count; ++e)
        for (std::size_t m = j; m < g; ++m)
          slots_.push_back(Slot{Slot::Role::Field, 0, &fs[m], e, scalarKind(fs[m].type, op_ != OpS)});
      // The group ends before g, and the loop's own step then moves on to g.
      j = g - 1;
    }
  }

  void writeKeys(std::span<Arg> args, const Key& key) const {
    for (std::size_t i : keySlots_) writeNumber(args[i], key.v[slots_[i].key]);
  }

  // Writes the fields to the by-reference arguments; with limit >= 0 only the
  // first `limit` field arguments.
  void writeFields(std::span<Arg> args, const Record& rec, int limit) const {
    int written = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      const Slot& s = slots_[i];
      if (s.role != Slot::Role::Field) continue;
      // The limit counts field arguments, not writes: a field passed by value uses up one of them
      // although nothing is written to it.
      if (limit >= 0 && written >= limit) return;
      ++written;
      const FieldSpec& f = *s.field;
      switch (s.kind) {
        case ArgKind::I16Ref:
        case ArgKind::I32Ref: writeNumber(args[i], rec.nums[f.slot + s.element]); break;
        case ArgKind::TextRef: *std::get<5>(args[i]) = rec.texts[f.slot]; break;
        case ArgKind::Block: {
          auto words = std::get<6>(args[i]);
          if (f.type == FieldType::List16) {
            // Through the first element the host fills that element only.
            const auto& list = rec.lists[f.slot];
            // An empty list writes 0 here, and the words after the first keep what the caller had
            // in them. The kind's array load is the one that copies further elements.
            if (!words.empty()) words[0] = list.empty() ? 0 : list[0];
          } else {
            // The shorter of the caller's block and the field decides, so words beyond the field's
            // count are left untouched.
            const std::size_t n = std::min<std::size_t>(words.size(), static_cast<std::size_t>(f.count));
            for (std::size_t e = 0; e < n; ++e) words[e] = static_cast<std::int16_t>(rec.nums[f.slot + e]);
          }
          break;
        }
        default: break;  // by value: the host reads it only
      }
    }
  }

  std::int32_t create(Document& doc, std::span<Arg> args, Key key, const CallContext& ctx) const {
    auto made = doc.create(kind_, key, !ctx.keysOnly);
    if (!made) return 0;
    writeKeys(args, *made);
    // The keys have been written by now, so the caller sees new keys together with the answer 0.
    if (ctx.keysOnly) return 0;
    if (kind_.createExtra == CreateExtra::ExtraFields) {
      // The stored record is copied, given the passed values and put back whole. Each extra field
      // is stored at its first element, so it is meant to be a single number.
      Record rec = *doc.find(kind_, *made);
      for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].role == Slot::Role::Field) rec.nums[slots_[i].field->slot] = valueOf(args[i]);
      doc.put(kind_, *made, std::move(rec));
    }
    return 1;
  }

  std::int32_t save(Document& doc, std::span<Arg> args, const Key& key) const {
    const Record* old = doc.find(kind_, key);
    // The header is the one record that a save makes: a fresh document has
    // none until it is first saved.
    if (!old && kind_.keys != KeyShape::NONE) return 0;
    // Starting from the stored record keeps the fields that this form does not carry, so a save
    // through the older form does not clear those that only the newer form has.
    Record rec = old ? *old : doc.blank(kind_);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      const Slot& s = slots_[i];
      if (s.role != Slot::Role::Field) continue;
      const FieldSpec& f = *s.field;
      switch (s.kind) {
        case ArgKind::I16:
        case ArgKind::I32: rec.nums[f.slot + s.element] = valueOf(args[i]); break;
        case ArgKind::I16Ref:
        case ArgKind::I32Ref: {
          // A field that crosses by reference to a save is one the host may
          // number: -1 asks for the next free number of that field.
          std::int32_t v = valueOf(args[i]);
          // With 7 as the highest number in use, -1 becomes 8, which is stored and also written
          // back so that the caller learns it.
          if (v == -1) {
            v = doc.highestNumber(kind_, f) + 1;
            writeNumber(args[i], v);
          }
          rec.nums[f.slot + s.element] = v;
          break;
        }
        case ArgKind::Text: rec.texts[f.slot] = std::string(std::get<4>(args[i])); break;
        case ArgKind::Block: {
          auto words = std::get<6>(args[i]);
          if (f.type == FieldType::List16) {
            const FieldSpec* countField = kind_.field(f.countField);
            // The length comes from the record being filled, so the count field has to stand
            // before the list among the arguments; otherwise the old count would apply. With a
            // count of 3 and a block of 5 and 6 the list becomes 5, 6, 0; words beyond the count
            // are dropped, and a negative count gives an empty list.
            const int n = std::max(0, rec.nums[countField->slot]);
            auto& list = rec.lists[f.slot];
            list.assign(static_cast<std::size_t>(n), 0);
            for (std::size_t e = 0; e < list.size() && e < words.size(); ++e) list[e] = words[e];
          } else {
            // Unlike a load, a save covers the whole field: elements for which the block is too
            // short become 0.
            for (int e = 0; e < f.count; ++e)
              rec.nums[f.slot + e] = static_cast<std::size_t>(e) < words.size() ? words[e] : 0;
          }
          break;
        }
        default: break;
      }
    }
    // The document changes only here, after every argument has been read.
    doc.put(kind_, key, std::move(rec));
    return 1;
  }

  // Held by reference, so the table of kinds must outlive the function.
  const KindSpec& kind_;
  Op op_;
  bool newer_;
  bool current_;
  // One slot for each argument, in signature order.
  std::vector<Slot> slots_;
  std::vector<std::size_t> keySlots_;  // the places of the key arguments
};

// The older form has the bare name; the newer one adds its number, so a newForm of 3 gives names
// ending in 3.
std::string functionName(std::string_view verb, const KindSpec& kind, bool newer) {
  std::string s(verb);
  s += kind.name;
  if (newer) s += std::to_string(kind.newForm);
  return s;
}

}  // namespace

std::string RecordedCall::format() const {
  // An argument that the call changed is shown as before>after, with the second "&" dropped: "&5"
  // that became "&7" prints as &5>7. Arguments without a recorded outcome show only their value
  // before the call.
  std::string s = name + "(";
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (i) s += ", ";
    s += in[i];
    if (i < out.size() && out[i] != in[i]) s += ">" + (out[i].starts_with('&') ? out[i].substr(1) : out[i]);
  }
  return s + ")";
}

// Only the address is kept, so the document must outlive the module.
DocumentModule::DocumentModule(Document& document) : doc_(&document) { defineRecordFunctions(); }

void DocumentModule::defineRecordFunctions() {
  static constexpr std::pair<Op, std::string_view> verbs[] = {
      {OpC, "Create"}, {OpL, "Load"}, {OpS, "Save"}, {OpN, "Next"}, {OpD, "Delete"}};
  for (const KindSpec& kind : recordKinds()) {
    for (int form = 0; form < (kind.newForm ? 2 : 1); ++form) {
      const bool newer = form == 1;
      for (const auto& [op, verb] : verbs) {
        // Delete takes nothing but keys, so a newer form would not differ and none is defined.
        if (!kind.has(op) || (op == OpD && newer)) continue;
        // The closure shares ownership of the function object, which therefore lives as long as
        // its table entry uses it.
        auto fn = std::make_shared<RecordFunction>(kind, op, newer);
        define(functionName(verb, kind, newer), fn->signature(),
               Function([this, fn](std::span<Arg> args, const CallContext& ctx) { return fn->run(*doc_, args, ctx); }));
      }
      if (kind.name == "StaffSpec") {
        auto fn = std::make_shared<RecordFunction>(kind, OpL, newer, true);
        define(functionName("LoadCurrent", kind, newer), fn->signature(),
               Function([this, fn](std::span<Arg> args, const CallContext& ctx) { return fn->run(*doc_, args, ctx); }));
      }
    }
    // A pass list has an array load of its own that fills all its elements.
    for (const FieldSpec& f : kind.fields) {
      if (f.type != FieldType::List16) continue;
      // These addresses are used at each later call, so the table of kinds must stay in place
      // after this loop.
      const KindSpec* k = &kind;
      const FieldSpec* list = &f;
      // The name carries the kind but not the field, so a kind can have only one such list: a
      // second would replace the first.
      define("Load" + std::string(kind.name) + "Array", Signature{ArgKind::I16, ArgKind::I16, ArgKind::Block},
             [this, k, list](std::span<Arg> args) -> std::int32_t {
               const Record* rec = doc_->find(*k, Key{{valueOf(args[0]), valueOf(args[1]), 0}});
               if (!rec) return 0;
               auto words = std::get<6>(args[2]);
               const auto& values = rec->lists[list->slot];
               // Copies as many elements as both sides have room for; further words of the
               // caller's block are not cleared.
               std::copy_n(values.begin(), std::min(values.size(), words.size()), words.begin());
               return 1;
             });
    }
  }
}

void DocumentModule::define(std::string name, Signature signature, Function fn) {
  // Defining a name again reuses its entry, so its call count goes on and a pointer remembered by
  // `find` still leads to the current body.
  auto [it, made] = functions_.try_emplace(std::move(name));
  it->second.signature = std::move(signature);
  it->second.fn = std::move(fn);
  // Just one of the two bodies is set at a time, because `call` takes the plain one whenever it is
  // there.
  it->second.plain = nullptr;
}

// This form gets no call context, so faults that stop after the keys or after some fields do not
// affect it; answering 0 and raising still work.
void DocumentModule::define(std::string name, Signature signature, std::function<std::int32_t(std::span<Arg>)> fn) {
  auto [it, made] = functions_.try_emplace(std::move(name));
  it->second.signature = std::move(signature);
  it->second.plain = std::move(fn);
  it->second.fn = nullptr;  // `call` runs the plain form
}

DocumentModule::Entry* DocumentModule::find(std::string_view name) {
  // A small cache stands before the table. The slot is chosen from the length and the first,
  // middle and last characters, which is cheap but lets different names share a slot; the full
  // comparison below tells them apart, and the later name takes the slot over.
  std::size_t h = name.size();
  if (!name.empty()) {
    h = h * 31 + static_cast<unsigned char>(name.front());
    h = h * 31 + static_cast<unsigned char>(name[name.size() / 2]);
    h = h * 31 + static_cast<unsigned char>(name.back());
  }
  Recent& r = recent_[h % kRecentSlots];
  if (r.entry && r.name == name) return r.entry;
  auto it = functions_.find(name);
  // A miss is not remembered, so a function defined later is found at once.
  if (it == functions_.end()) return nullptr;
  // The name is taken from the table and not from the argument, whose characters may be gone after
  // the call.
  r = Recent{it->first, &it->second};
  return &it->second;
}

const Signature* DocumentModule::signature(std::string_view name) const {
  auto it = functions_.find(name);
  return it == functions_.end() ? nullptr : &it->second.signature;
}

std::vector<std::string> DocumentModule::functionNames() const {
  std::vector<std::string> names;
  for (const auto& [name, e] : functions_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// Two calls made while the name was missing and three after it was defined give 5.
int DocumentModule::callCount(std::string_view name) const {
  int n = 0;
  if (auto it = functions_.find(name); it != functions_.end()) n += it->second.calls;
  if (auto it = missingCalls_.find(name); it != missingCalls_.end()) n += it->second;
  return n;
}

// Planned faults stay in place, and their call numbers are counted from 1 again after this.
void DocumentModule::resetCounts() {
  for (auto& [name, e] : functions_) e.calls = 0;
  missingCalls_.clear();
  totalCalls_ = 0;
}

// An onCall of 0 means every call. Faults add up under a name, and firing does not remove them.
void DocumentModule::failCall(const std::string& name, int onCall) {
  faults_[name].push_back(Fault{Fault::Action::Answer0, onCall, 0, 0, {}, {}});
}
// Only a create heeds this fault; other functions run as usual.
void DocumentModule::failCreateAfterKeys(const std::string& name, int onCall) {
  faults_[name].push_back(Fault{Fault::Action::KeysThen0, onCall, 0, 0, {}, {}});
}
// Only the loads built from record slots heed this fault; `fields` is how many field arguments are
// filled before the answer 0.
void DocumentModule::failLoadAfterFields(const std::string& name, int fields, int onCall) {
  faults_[name].push_back(Fault{Fault::Action::FieldsThen0, onCall, fields, 0, {}, {}});
}
void DocumentModule::raiseOnCall(const std::string& name, int onCall, std::int32_t number, std::string source,
                                 std::string description) {
  faults_[name].push_back(Fault{Fault::Action::Raise, onCall, 0, number, std::move(source), std::move(description)});
}

std::int32_t DocumentModule::call(std::string_view name, std::span<Arg> args) {
  // Counted before anything can fail, so calls to missing functions and calls with wrong arguments
  // are included.
  const int total = ++totalCalls_;
  Entry* const entry = find(name);
  // How often the name has been called, this call included (functions are
  // never taken away, so calls made while it was missing came before).
  int count = 0;
  if (!entry) {
    count = ++missingCalls_[std::string(name)];
  } else {
    count = ++entry->calls;
    // Adding the earlier misses keeps this number equal to what callCount reports, and fault
    // numbers refer to it.
    if (!missingCalls_.empty())
      if (auto m = missingCalls_.find(name); m != missingCalls_.end()) count += m->second;
  }

  RecordedCall* rec = nullptr;
  if (recording_) {
    calls_.push_back(RecordedCall{std::string(name), {}, {}, 0, false});
    // Points into the list of calls, so its elements must not move before the outcome has been
    // filled in.
    rec = &calls_.back();
    // The arguments are turned into text now because the function may overwrite them through its
    // references.
    for (const Arg& a : args) rec->in.push_back((isRef(kindOf(a)) ? "&" : "") + render(a));
  }
  auto finish = [&](std::int32_t result) {
    if (rec) {
      for (const Arg& a : args) rec->out.push_back((isRef(kindOf(a)) ? "&" : "") + render(a));
      rec->result = result;
    }
    return result;
  };
  // Records what the arguments hold at the moment of the error, including anything written before
  // it.
  auto raising = [&] {
    if (rec) {
      rec->raised = true;
      for (const Arg& a : args) rec->out.push_back((isRef(kindOf(a)) ? "&" : "") + render(a));
    }
  };

  if (!entry) {
    raising();
    raiseMissingFunction(name);
  }
  const Signature& sig = entry->signature;
  bool match = sig.size() == args.size();
  // The kinds must agree exactly: an i16 is not widened where an i32 is expected.
  for (std::size_t i = 0; match && i < args.size(); ++i) match = sig[i] == kindOf(args[i]);
  if (!match) {
    std::string want, got;
    for (ArgKind k : sig) want += std::string(want.empty() ? "" : ", ") + std::string(argKindName(k));
    for (const Arg& a : args) got += std::string(got.empty() ? "" : ", ") + std::string(argKindName(kindOf(a)));
    throw SignatureMismatch(std::string(name) + " takes (" + want + "), called with (" + got + ")");
  }

  CallContext ctx;
  // The faults of the function by its own count, then those of every
  // function by the count of all calls.
  if (!faults_.empty()) {
    // A fault set for any function with onCall 5 fires on the fifth call overall, whichever
    // function that is.
    for (const auto& [key, n] : {std::pair{name, count}, std::pair{kAnyFunction, total}}) {
      auto f = faults_.find(key);
      if (f == faults_.end()) continue;
      for (const Fault& fault : f->second) {
        if (fault.onCall != 0 && fault.onCall != n) continue;
        switch (fault.action) {
          // The function is not run, so its arguments stay unchanged, and faults later in the list
          // are not looked at.
          case Fault::Action::Answer0: return finish(0);
          case Fault::Action::Raise:
            raising();
            // No break follows, since raising leaves the function.
            rt::raise(fault.number, fault.source, fault.description);
          // This and the next case only set the context and let the search go on, so a later fault
          // that answers 0 or raises still takes effect first.
          case Fault::Action::KeysThen0: ctx.keysOnly = true; break;
          case Fault::Action::FieldsThen0: ctx.fieldsThenFail = fault.fields; break;
        }
      }
    }
  }
  try {
    const std::int32_t result = entry->plain ? entry->plain(args) : entry->fn(args, ctx);
    return finish(result);
  } catch (...) {
    // The recorded call is completed before the same exception goes on to the caller.
    raising();
    throw;
  }
}

}  // namespace host
