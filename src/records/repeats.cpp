/*
 * Creates and loads records that carry a pass list of run-time length. Both operations store the
 * keys and load the record's own fields first, because that load supplies the count that sizes the
 * list. Only a count above 1 leads to the second host call, which fills the whole list.
 */
#include "records/repeats.hpp"

#include <string>

namespace trelmont::records {

template <class Data>
bool PassListRecord<Data>::loadArray() {
  // The list crosses as one block at its present size, so the caller must size it first.
  HostCall call{std::string(passList().arrayFunction), Pass::Ref};
  this->passKeys(call, Pass::Value);
  call.block(std::span<std::int16_t>(this->MultiTotalPasses_));
  return call.run();
}

template <class Data>
void PassListRecord<Data>::Create(std::int16_t cmper, std::int16_t inci) {
  const ClassInfo& s = this->info();
  Guard(Label("Create", s.className), s.handlers.create, [&] {
    this->setKeys(cmper, inci);
    // Taken before the host call, which gets the keys by reference and may change them; the
    // failure texts then show the caller's values.
    const std::string asPassed = this->keysText(s.showCreate);
    HostCall create("Create", s.record, Pass::Ref);
    this->passKeys(create, Pass::Ref);
    if (!create.run()) {
      const std::string text = SiteText(s.createLead, s.textName, asPassed);
      if (passList().createFailUnlogged) throw rt::Error(s.sites.createFailed, std::string(kSource), text);
      Fail(s.sites.createFailed, text);
    }
    if (!this->loadFields("Load", Pass::Value)) {
      Fail(s.sites.loadNewFailed, SiteText("Finale load of new ", s.textName, asPassed));
    }
    // The new record's list, keeping element 1 as the record's load wrote it.
    if (this->NumTotalPasses_ > 1) {
      this->MultiTotalPasses_.resize(static_cast<std::size_t>(this->NumTotalPasses_));
      if (!loadArray()) {
        Fail(passList().arrayNewFailed,
             SiteText("Finale load of new ", std::string(s.textName) + " array", asPassed));
      }
    }
  });
}

template <class Data>
void PassListRecord<Data>::Load(std::int16_t cmper, std::int16_t inci) {
  const ClassInfo& s = this->info();
  Guard(Label("Load", s.className), s.handlers.load, [&] {
    this->setKeys(cmper, inci);
    if (!this->loadFields("Load", Pass::Value)) Answer(s.sites.absent);
    // A list longer than one is read afresh; otherwise the list keeps its size.
    if (this->NumTotalPasses_ > 1) {
      // Unlike the resize in Create, this drops every old element: a count of 3 gives three zeros
      // for the host to overwrite.
      this->MultiTotalPasses_.assign(static_cast<std::size_t>(this->NumTotalPasses_), 0);
      if (!loadArray()) {
        Fail(passList().arrayFailed, SiteText("Finale load of ", std::string(s.textName) + " array",
                                              this->keysText(1)));
      }
    }
  });
}

// The member templates are defined in this source file, so each data type used elsewhere needs its
// instantiation here to link.
template class PassListRecord<data::EndingRepeat>;
template class PassListRecord<data::TextRepeatStyle>;

}  // namespace trelmont::records
