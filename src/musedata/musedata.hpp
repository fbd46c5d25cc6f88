#pragma once
// The MuseData converter as other components see it: the converter interface
// `QuavrelConverter`, the class `MuseData` with its own members `GroupType`
// and `PartNumber`, its progress events and the factory that makes it by its
// class identifier.
//
// One object serves one conversion. `Load` reads one MuseData part file into
// the score document (each further call adds one more part); `Save` writes
// the part at `PartNumber` of the document set in `XML`. Failures are raised
// as rt::Error with the source "MuseDataQuavrel".
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dom/dom.hpp"

namespace vannoway {

inline constexpr std::string_view kMuseDataClassId = "{DE99B153-89F9-47EE-80FD-67995F047974}";
inline constexpr std::string_view kMuseDataInterfaceId = "{014F3F0D-B1FC-497B-BE10-3770EBA38D1B}";
inline constexpr std::string_view kQuavrelConverterId = "{16E65780-D24F-4A72-9733-2A90C0F58B24}";

// The converter interface; its members keep this order.
class QuavrelConverter {
 public:
  virtual ~QuavrelConverter() = default;
  virtual bool CancelError() const = 0;
  virtual void setCancelError(bool value) = 0;
  virtual bool CanLoad() const = 0;
  virtual bool CanSave() const = 0;
  virtual bool HasOwnXML() const = 0;
  virtual std::optional<dom::Document> OwnXML() const = 0;
  // No document is accepted; any document is error 6074.
  virtual void setOwnXML(const std::optional<dom::Document>& doc) = 0;
  virtual std::string SystemIdentifier() const = 0;
  virtual void setSystemIdentifier(const std::string& value) = 0;
  virtual bool UseOwnXml() const = 0;
  // False is accepted; True is error 6075.
  virtual void setUseOwnXml(bool value) = 0;
  virtual std::optional<dom::Document> XML() const = 0;
  virtual void setXML(const std::optional<dom::Document>& doc) = 0;
  virtual bool FromOwnXML() = 0;
  virtual bool Load(const std::string& fileName) = 0;
  virtual bool Save(const std::string& fileName) = 0;
  virtual bool ToOwnXML() = 0;
};

// The class's own members, in their order.
class MuseDataInterface {
 public:
  virtual ~MuseDataInterface() = default;
  virtual std::string GroupType() const = 0;
  // Stored trimmed of blanks and in lower case.
  virtual void setGroupType(const std::string& value) = 0;
  virtual std::int32_t PartNumber() const = 0;
  virtual void setPartNumber(std::int32_t value) = 0;
};

// A mark a save leaves out, or writes in the nearest form the format holds:
// its place, what it is and what is done with it. Each mark is told, and a
// part may carry a kind by the hundred (a string number on every note), so
// a mark also says how a line for many of its kind reads: a listener may
// say a part's marks of a kind as one line.
struct SavedMark {
  std::int32_t part = 0;  // the part's place in the score, from 1
  // The measure's number as written, and its place in the part (from 1);
  // empty and 0 outside the measures (the header).
  std::string measure;
  std::int32_t order = 0;
  // What is left out ("staccatissimo mark"); empty for a mark held in
  // another form.
  std::string element;
  // What is done with this mark, and why ("the staccatissimo mark is not
  // written: ...").
  std::string words;
  // The same of `count` marks of its kind in one part ("the part's 4
  // staccatissimo marks are not written: ...").
  std::function<std::string(long)> many;
  // The mark's own value, where marks of its kind differ by one (a text in
  // quotes, `"sharp"`, a pitch, a time): a line for many lists them.
  std::string value;
  // The kind, with `element`: marks of a part of one kind are told alike.
  std::string kind;
};

// The outgoing events, raised synchronously during Load and Save. Setting
// `cancel` stops the conversion (the call then answers false).
class MuseDataEvents {
 public:
  virtual ~MuseDataEvents() = default;
  virtual void Loading(std::int32_t current, std::int32_t size, bool& cancel);
  virtual void Saving(std::int32_t current, std::int32_t size, bool& cancel);
  // A value read in a form its record does not give outright (a duration
  // from the note's written value), named with its file and line ("Line <n>
  // of MuseData file <name>: ..."); or a line of a save's header written in
  // the nearest form the format holds (the rights cut to one line), named
  // with its part ("Part <p>: ...").
  virtual void Notice(const std::string& text);
  // Something a load read over: a record that cannot be used ("line 14 of
  // MuseData file a.md"), a code of a record ("clef "C:x" on line 16 of
  // MuseData file a.md"), or a file that adds nothing to the group
  // ("MuseData file b.md"); `why` says why. `marks` is how many the line
  // names: a part may give a kind of code at every place, told in one line
  // ("print suggestions on lines 15, 19 and 23 of MuseData file a.md"). What
  // a save leaves out or holds in another form comes as `LeftOut` and `Held`.
  virtual void Skipped(const std::string& where, const std::string& why, long marks);
  // A mark a save leaves out; by default told as `Skipped` ("<element> in
  // part <p>, measure <m>", its words).
  virtual void LeftOut(const SavedMark& mark);
  // A mark a save writes in the nearest form the format holds; by default
  // told as `Notice` ("Part <p>, measure <m>: <words>").
  virtual void Held(const SavedMark& mark);
};

class Quavrel;

class MuseData : public QuavrelConverter, public MuseDataInterface {
 public:
  MuseData();
  ~MuseData() override;
  MuseData(const MuseData&) = delete;
  MuseData& operator=(const MuseData&) = delete;

  std::string GroupType() const override { return groupType_; }
  void setGroupType(const std::string& value) override;
  std::int32_t PartNumber() const override { return partNumber_; }
  void setPartNumber(std::int32_t value) override { partNumber_ = value; }

  bool CancelError() const override { return cancelError_; }
  void setCancelError(bool value) override { cancelError_ = value; }
  bool CanLoad() const override { return true; }
  bool CanSave() const override { return true; }
  bool HasOwnXML() const override { return false; }
  std::optional<dom::Document> OwnXML() const override { return std::nullopt; }
  void setOwnXML(const std::optional<dom::Document>& doc) override;
  std::string SystemIdentifier() const override { return systemIdentifier_; }
  void setSystemIdentifier(const std::string& value) override { systemIdentifier_ = value; }
  bool UseOwnXml() const override { return false; }
  void setUseOwnXml(bool value) override;
  std::optional<dom::Document> XML() const override { return xml_; }
  void setXML(const std::optional<dom::Document>& doc) override { xml_ = doc; }
  bool FromOwnXML() override;
  bool Load(const std::string& fileName) override;
  bool Save(const std::string& fileName) override;
  bool ToOwnXML() override;

  // Where the events go (not owned; null: nowhere).
  void setEvents(MuseDataEvents* events) { events_ = events; }

 private:
  class Relay;
  std::unique_ptr<Relay> relay_;
  std::unique_ptr<Quavrel> worker_;
  std::optional<dom::Document> xml_;
  std::int32_t partNumber_ = 1;
  std::string systemIdentifier_, groupType_;
  bool cancelError_ = false;
  MuseDataEvents* events_ = nullptr;
};

// Makes the class named by its identifier; runtime error 429 for any other.
std::unique_ptr<QuavrelConverter> CreateObject(std::string_view classId);

}  // namespace vannoway
