#pragma once
// The document of the stand-in: for every record kind of the table an ordered
// map from the record's signed keys to its stored values. Every change goes
// through put/erase so that an edit block can take it back.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/record_table.hpp"

namespace host {

// A record's keys, compared in signed lexicographic order; unused places 0.
struct Key {
  std::array<std::int32_t, 3> v{};
  auto operator<=>(const Key&) const = default;
  bool operator==(const Key&) const = default;
};

// The stored values of one record: a 32-bit slot per number (array elements
// included), the texts as 8-bit bytes of the host's code page, and the
// variable-length lists. FieldSpec::slot says where a field lives.
struct Record {
  std::vector<std::int32_t> nums;
  std::vector<std::string> texts;
  std::vector<std::vector<std::int16_t>> lists;
  bool operator==(const Record&) const = default;

  std::int32_t num(const FieldSpec& f, int element = 0) const { return nums[f.slot + element]; }
  const std::string& text(const FieldSpec& f) const { return texts[f.slot]; }
};

using RecordMap = std::map<Key, Record>;

class Document {
 public:
  Document();
  Document(const Document&) = default;
  Document& operator=(const Document&) = default;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;

  // Takes the records and version of `other` (a document just read from a
  // file); keeps this document's defaults, and ends any edit block.
  void adopt(Document&& other);

  // The host's version as a year, 2000 to 2005 (runtime error 5 otherwise).
  int version() const { return version_; }
  void setVersion(int year);

  // ---- Reading --------------------------------------------------------------
  const RecordMap& records(const KindSpec& kind) const { return tables_[kind.index]; }
  const Record* find(const KindSpec& kind, const Key& key) const;
  // The first record strictly after `key`, whether or not `key` exists.
  const std::pair<const Key, Record>* next(const KindSpec& kind, const Key& key) const;
  std::size_t size() const;  // records of every kind

  // ---- Writing (each change is undone by cancelling an edit block) ---------
  void put(const KindSpec& kind, const Key& key, Record record);
  bool erase(const KindSpec& kind, const Key& key);

  // A new record of the kind: its defaults (zeros unless set).
  Record blank(const KindSpec& kind) const;
  void setDefault(const KindSpec& kind, std::string_view field, std::int32_t value, int element = 0);
  void setDefaultText(const KindSpec& kind, std::string_view field, std::string ansi);

  // Create: -1 in a key asks for a number (see ARCHITECTURE.md, Host). Answers
  // the keys of the new record, or nothing when the keys are taken or no
  // number is left. With `make` false only the keys are worked out.
  std::optional<Key> create(const KindSpec& kind, Key requested, bool make = true);
  // Delete; removing a slot of an InstrumentUsed list moves the later slots
  // of that list down by one.
  bool remove(const KindSpec& kind, const Key& key);

  // ---- Edit blocks -----------------------------------------------------------
  // Blocks nest; ending keeps the changes, cancelling restores the document
  // exactly as it was when the block began.
  void beginEdit();
  void endEdit();
  void cancelEdit();
  int editDepth() const { return static_cast<int>(marks_.size()); }
  // Other state of the document (frames, raw texts) joins the blocks by
  // handing over how to undo a change it is about to make.
  void journal(std::function<void()> undo);

  // Same records and version (defaults and journal are not content).
  bool sameContent(const Document& other) const;

 private:
  struct Undo {
    int kind = -1;
    Key key;
    std::optional<Record> before;
    std::function<void()> other;
  };
  void record(const KindSpec& kind, const Key& key);

  int version_ = 2000;
  std::vector<RecordMap> tables_;
  std::vector<std::optional<Record>> defaults_;
  std::vector<Undo> journal_;
  std::vector<std::size_t> marks_;
};

}  // namespace host
