/*
 * Puts an object with settings, a document and a listener around the worker that reads and writes
 * MuseData. Load passes the settings to the worker and keeps the document it built; Save hands
 * that document to a new worker. Events go from the worker through the relay to the object's
 * listener, if there is one.
 */
#include "musedata/musedata.hpp"

#include "musedata/columns.hpp"
#include "musedata/errors.hpp"
#include "musedata/quavrel.hpp"
#include "runtime/error.hpp"

namespace vannoway {

void MuseDataEvents::Loading(std::int32_t, std::int32_t, bool&) {}
void MuseDataEvents::Saving(std::int32_t, std::int32_t, bool&) {}
void MuseDataEvents::Notice(const std::string&) {}
void MuseDataEvents::Skipped(const std::string&, const std::string&, long) {}

namespace {

// A mark without a measure, as the header's are, gets its part alone: part 2 and measure "14" give
// " in part 2, measure 14", otherwise " in part 2".
std::string partAndMeasure(const SavedMark& mark, const char* part, const char* measure) {
  std::string place = part + std::to_string(mark.part);
  if (!mark.measure.empty()) place += measure + mark.measure;
  return place;
}

}  // namespace

// By default a mark left out is told through Skipped, counted as one, so a listener that overrides
// only Skipped still hears of it.
void MuseDataEvents::LeftOut(const SavedMark& mark) {
  Skipped(mark.element + partAndMeasure(mark, " in part ", ", measure "), mark.words, 1);
}
void MuseDataEvents::Held(const SavedMark& mark) {
  Notice(partAndMeasure(mark, "Part ", ", measure ") + ": " + mark.words);
}

// Passes the worker's events on to whoever listens to the object.
class MuseData::Relay : public ProgressListener {
 public:
  // The listener is looked up at each event, so one set or changed later needs no new relay.
  explicit Relay(MuseData& owner) : owner_(owner) {}
  void Loading(std::int32_t current, std::int32_t size, bool& cancel) override {
    if (owner_.events_) owner_.events_->Loading(current, size, cancel);
  }
  void Saving(std::int32_t current, std::int32_t size, bool& cancel) override {
    if (owner_.events_) owner_.events_->Saving(current, size, cancel);
  }
  void Notice(const std::string& text) override {
    if (owner_.events_) owner_.events_->Notice(text);
  }
  void Skipped(const std::string& where, const std::string& why, long marks) override {
    if (owner_.events_) owner_.events_->Skipped(where, why, marks);
  }
  void LeftOut(const SavedMark& mark) override {
    if (owner_.events_) owner_.events_->LeftOut(mark);
  }
  void Held(const SavedMark& mark) override {
    if (owner_.events_) owner_.events_->Held(mark);
  }

 private:
  MuseData& owner_;
};

MuseData::MuseData() : relay_(std::make_unique<Relay>(*this)), worker_(std::make_unique<Quavrel>()) {
  worker_->setListener(relay_.get());
}

// The worker goes first, while the relay it was given as listener still exists.
MuseData::~MuseData() {
  worker_.reset();
  xml_.reset();
}

void MuseData::setGroupType(const std::string& value) { groupType_ = lower(trim(value)); }

// Clearing the property is accepted and does nothing; only a real document fails.
void MuseData::setOwnXML(const std::optional<dom::Document>& doc) {
  if (doc) Fail(codes::SetOwnXml, "Setting OwnXML property in Quavrel MuseData converter is not supported");
}

void MuseData::setUseOwnXml(bool value) {
  if (value) Fail(codes::SetUseOwnXml, "Setting UseOwnXML property in Quavrel MuseData converter is not supported");
}

bool MuseData::FromOwnXML() { Fail(codes::FromOwnXml, "FromOwnXML not supported in Quavrel MuseData converter"); }

bool MuseData::ToOwnXML() { Fail(codes::ToOwnXml, "ToOwnXML not supported in Quavrel MuseData converter"); }

namespace {

// A quiet end, unless the caller asked to see it as an error.
auto quietEnd(bool cancelError) {
  // Answers false for a quiet end; nullopt, for any other error or when `cancelError` is set,
  // leaves the error unanswered.
  return [cancelError](const rt::Error& e) -> std::optional<bool> {
    if (isOwn(e) && e.number() == code(codes::QuietEnd) && !cancelError) return false;
    return std::nullopt;
  };
}

}  // namespace

bool MuseData::Load(const std::string& fileName) {
  return rt::guardSaving(
      kConvention, "MuseData Load error ", code(codes::MuseDataLoad),
      [&] {
        worker_->setGroupType(groupType_);
        worker_->setSystemIdentifier(systemIdentifier_);
        const bool result = worker_->Load(fileName);
        // Taken even when the load returns false; if it throws, the document held before stays.
        xml_ = worker_->XML();
        return result;
      },
      quietEnd(cancelError_));
}

bool MuseData::Save(const std::string& fileName) {
  return rt::guardSaving(
      kConvention, "MuseData Save error ", code(codes::MuseDataSave),
      [&] {
        // A new worker carries nothing over from an earlier load or save, so it needs the listener
        // and the document set again before it saves.
        worker_ = std::make_unique<Quavrel>();
        worker_->setListener(relay_.get());
        worker_->setXML(xml_);
        return worker_->Save(fileName, partNumber_);
      },
      quietEnd(cancelError_));
}

std::unique_ptr<QuavrelConverter> CreateObject(std::string_view classId) {
  if (classId == kMuseDataClassId) return std::make_unique<MuseData>();
  rt::raiseRuntime(rt::err::CannotCreateObject, classId);
}

}  // namespace vannoway
