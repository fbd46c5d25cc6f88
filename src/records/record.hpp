#pragma once
// The shape that every record class shares. A record object is a plain value
// copy of one host record: keys, then fields in the host's argument order.
// Its operations are thin calls of the host's record functions ("Create",
// "Load", "Save", "Next", "Delete" followed by the record name), each run
// through the error convention with the class's own handler code; a host
// answer of 0 is a failure with a code (and usually a log line) of its own,
// except that an absent record and the end of a walk are answers that
// callers compare, raised without a log line.
//
// A class is `Record<data::Kind>` over the data part that the host's record
// table generates for its kind (keys and fields with their get and let
// properties, records/record_data.hpp), plus a `ClassInfo` that gives what the
// table cannot know: the class name, its codes, the lead words of its log
// texts and how many keys those texts show. It publishes the operations that
// it offers with `using`, and adds or overrides only what it does beyond or
// against the pattern.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "common/errors.hpp"
#include "records/host_call.hpp"
#include "records/record_data.hpp"

namespace trelmont::records {

// The detection sites of one host form. 0 = the form has no such site.
struct Sites {
  std::int32_t createFailed = 0;
  std::int32_t loadNewFailed = 0;
  std::int32_t absent = 0;  // answer: raised without a log line
  std::int32_t saveFailed = 0;
  std::int32_t deleteFailed = 0;
  std::int32_t noNext = 0;  // answer: raised without a log line
};

// The handler codes of the operations.
struct Handlers {
  std::int32_t create = 0;
  std::int32_t load = 0;
  std::int32_t save = 0;
  std::int32_t next = 0;
  std::int32_t remove = 0;
};

// What a class (in one host form) says about itself.
struct ClassInfo {
  std::string_view className;  // handler labels: "Finale " + operation + className + " error "
  std::string_view record;     // host function names: operation + record ("LoadMeasureFloatX")
  std::string_view textName;   // log texts: className, with a form's year where it has one
  Sites sites;
  Handlers handlers;
  // How many key values each kind of log text shows (the rest are left out):
  // the create and load-of-new texts (the arguments as passed), the save
  // text and the delete text (the current keys).
  int showCreate = 2;
  int showSave = 2;
  int showRemove = 2;
  std::string_view createLead = "Finale create of ";
  std::string_view deleteLead = "Finale deletion of ";
  // The verb of the GetNext handler label ("Finale " + verb + className + " error ").
  std::string_view nextVerb = "GetNext";
  // The older form's loads leave the newer form's fields as the object holds
  // them, instead of setting them to 0.
  bool keepsOtherForm = false;
  // The create texts show the keys as the host left them rather than the
  // arguments as passed.
  bool createTextsAfterHost = false;
  // The handler of Create logs nothing: a foreign error is raised under the
  // handler code with the label, number and description as its description.
  bool createHandlerUnlogged = false;
};

// The plug-in's convention without a log line, the description carrying the
// label and the caught error (the handlers that report rather than log).
const rt::Convention& UnloggedConvention();

// The usual facts of a class over a host record of its own name with Create,
// Load and Save only, whose codes run in one sequence: create failed, load of
// new failed, record absent, save failed, then the handlers of Create, Load
// and Save.
constexpr ClassInfo SequentialInfo(std::string_view name, std::uint32_t first, int showKeys = 2) {
  auto at = [first](std::uint32_t n) { return static_cast<std::int32_t>(first + n); };
  return ClassInfo{
      .className = name,
      .record = name,
      .textName = name,
      .sites = {.createFailed = at(0), .loadNewFailed = at(1), .absent = at(2), .saveFailed = at(3)},
      .handlers = {.create = at(4), .load = at(5), .save = at(6)},
      .showCreate = showKeys,
      .showSave = showKeys,
      .showRemove = showKeys,
  };
}

// The texts and code of an array property whose subscripts are checked with
// a log line: the message of the get and of the let (the index follows them).
struct LoggedSubscript {
  std::string_view get;
  std::string_view let;
  std::int32_t code;
  // In range: true. Outside: logs the message and the index, and raises the
  // code; the property carries no handler, so the error reaches its caller.
  bool Check(std::int32_t index, int lo, int count, bool isLet) const;
};

// The usual wording of a logged subscript check, for classes that keep it:
// class name, " Get " or " Let ", the property, " subscript must be between ",
// the bounds joined by " and ", ", not " and the index.
bool LoggedSubscriptCheck(std::string_view className, std::int32_t code, std::string_view property,
                          std::int32_t index, int lo, int count, bool isLet);

// "Finale " + operation + class name + " error ".
std::string Label(std::string_view operation, std::string_view className);
// lead + name + " " + keys + " failed" (no blank before " failed" when no key is shown).
std::string SiteText(std::string_view lead, std::string_view name, const std::string& keys);

// The handler of a few properties that is in force whatever the
// development-environment switch says: it logs nothing and raises the error
// again with its own number and description as the plug-in's own, so that
// no handler further up logs or renumbers it.
template <class F>
auto PassThrough(F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    const rt::Error e = rt::currentError();
    throw rt::Error(e.number(), std::string(kSource), e.description());
  }
}

// `Guard` with the label "Finale " + operation + className + " error ",
// made only when an error needs it.
template <class F>
auto GuardOperation(const rt::Convention& c, std::string_view operation, std::string_view className,
                    std::int32_t code, F&& body) -> decltype(body()) {
  if (c.bypass && c.bypass()) return body();
  try {
    return body();
  } catch (...) {
    rt::rethrowUnder(c, Label(operation, className), code, rt::currentError());
  }
}

template <class Data, class Keys = typename Data::KeyTypes>
class Record;

// The pattern's operations over the generated data part of a host record
// kind. They are protected: a class publishes those that it offers.
template <class Data, class... K>
class Record<Data, std::tuple<K...>> : public Data {
 public:
  using Fields = Data;

 protected:
  // The facts of the host form in use.
  virtual const ClassInfo& info() const = 0;
  // Whether the newer host form is in use (classes with a FinaleVersion).
  virtual bool newerForm() const { return false; }
  // What a class does after every successful load of its fields (create,
  // load, next) and before every save.
  virtual void afterLoad() {}
  virtual void beforeSave() {}
  // The log line of a failed Load: none for nearly every class (the absent
  // code is an answer); a class whose failed load is a logged fault answers
  // its text, made from the keys as they then stand.
  virtual std::string absentLogText() const { return {}; }
  // Around every call of the load or next function, whatever it answers: a
  // class that holds a field in another width than the host's sets up the
  // host's value before the call and converts it after.
  virtual void beforeLoadCall() {}
  virtual void afterLoadCall() {}
  // After the load of a newly created record has failed, before the failure
  // is raised.
  virtual void newLoadFailed() {}
  // A value that some create functions take after the keys without storing
  // it in the record (a class keeps it from its own Create's arguments).
  virtual void passCreateExtra(HostCall&) {}
  // What a class does right after Create has read the new record, whether or
  // not that read succeeded (before its failure is reported).
  virtual void afterCreateRead() {}

  void Create(K... keys) {
    const ClassInfo& s = info();
    GuardOperation(s.createHandlerUnlogged ? UnloggedConvention() : Convention(), "Create", s.className,
                   s.handlers.create, [&] {
      this->setKeys(keys...);
      // The log texts show the arguments as passed, not the keys the host
      // assigns, unless the class says otherwise.
      std::string asPassed = this->keysText(s.showCreate);
      HostCall create("Create", s.record, Pass::Ref);
      this->passKeys(create, Pass::Ref);
      passFields(static_cast<Data&>(*this), create, Fill::CreateExtras, newerForm());
      passCreateExtra(create);
      const bool made = create.run();
      if (s.createTextsAfterHost) asPassed = this->keysText(s.showCreate);
      if (!made) Fail(s.sites.createFailed, SiteText(s.createLead, s.textName, asPassed));
      const bool read = loadFields("Load", Pass::Value);
      afterCreateRead();
      if (!read) {
        newLoadFailed();
        Fail(s.sites.loadNewFailed, SiteText("Finale load of new ", s.textName, asPassed));
      }
      afterLoad();
    });
  }

  void Load(K... keys) {
    loadOr([](std::int32_t absent) { Answer(absent); }, keys...);
  }

  // Load for a caller that takes the record's absence as an answer (the end
  // of a walk over incidences): the same host calls under the same handler,
  // but false where Load raises the absent answer, with that answer kept as
  // the handled error as a caller that caught it would keep it. A walk that
  // ends at every entry pays no raise for it. A class whose failed load is
  // a logged fault raises it as Load does.
  bool TryLoad(K... keys) {
    return loadOr([](std::int32_t absent) { KeepAnswer(absent); }, keys...);
  }

  void Save() {
    const ClassInfo& s = info();
    GuardOperation(Convention(), "Save", s.className, s.handlers.save, [&] {
      beforeSave();
      HostCall save("Save", s.record, Pass::Value);
      this->passKeys(save, Pass::Value);
      passFields(static_cast<Data&>(*this), save, Fill::Fields, newerForm());
      if (!save.run()) {
        Fail(s.sites.saveFailed, SiteText("Finale save of ", s.textName, this->keysText(s.showSave)));
      }
    });
  }

  void GetNext(K... keys) {
    const ClassInfo& s = info();
    GuardOperation(Convention(), s.nextVerb, s.className, s.handlers.next, [&] {
      this->setKeys(keys...);
      if (!loadFields("Next", Pass::Ref)) Answer(s.sites.noNext);
      afterLoad();
    });
  }

  void Delete() {
    const ClassInfo& s = info();
    GuardOperation(Convention(), "Delete", s.className, s.handlers.remove, [&] {
      HostCall remove("Delete", s.record, Pass::Value);
      this->passKeys(remove, Pass::Value);
      if (!remove.run()) {
        Fail(s.sites.deleteFailed, SiteText(s.deleteLead, s.textName, this->keysText(s.showRemove)));
      }
    });
  }

 protected:
  // The load or next function: the keys (by value to the load function, by
  // reference to the next function, which moves them), then the fields for
  // the host to fill. The older form leaves the newer form's fields at 0.
  bool loadFields(std::string_view operation, Pass keys) {
    const bool newer = newerForm();
    HostCall call(operation, info().record, Pass::Ref);
    this->passKeys(call, keys);
    beforeLoadCall();
    passFields(static_cast<Data&>(*this), call, Fill::Fields, newer);
    const bool ok = call.run();
    if (Data::kNewForm != 0 && !newer && !info().keepsOtherForm) passFields(static_cast<Data&>(*this), call, Fill::ClearNewForm, newer);
    afterLoadCall();
    return ok;
  }

 private:
  // The read of Load and TryLoad: a class whose failed load is a logged
  // fault raises it; otherwise `absent` takes the absent answer's code (to
  // raise it or keep it), and the read answers false.
  template <class Absent>
  bool loadOr(Absent absent, K... keys) {
    const ClassInfo& s = info();
    return GuardOperation(Convention(), "Load", s.className, s.handlers.load, [&] {
      this->setKeys(keys...);
      if (!loadFields("Load", Pass::Value)) {
        const std::string text = absentLogText();
        if (!text.empty()) Fail(s.sites.absent, text);
        absent(s.sites.absent);
        return false;
      }
      afterLoad();
      return true;
    });
  }
};

// A class that offers Create, Load and Save, as most do.
template <class Data>
class CreateLoadSave : public Record<Data> {
 public:
  using Record<Data>::Create;
  using Record<Data>::Load;
  using Record<Data>::Save;
};

}  // namespace trelmont::records
