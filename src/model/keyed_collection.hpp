#pragma once
// The keyed collections of the model: an ordered list of shared items, most
// of them reachable by a text key as well as by their 1-based position. Every
// collection class is this one template over a traits struct that says what
// differs: the class name of the handler labels, the five codes, how an item
// is keyed and the words that the Add log line puts after the error number.
//
// How an area declares its collection (the item class is its own):
//
//   struct XmlArticulationsTraits {
//     static constexpr model::CollectionInfo kInfo{
//         .className = "XmlArticulations",
//         .codes = {0x800403F5, 0x800403F6, 0x800403F7, 0x800403F8, 0x800403F9}};
//     // Keys::OfItem (the default): the key of an added item.
//     static std::string Key(const XmlArticulation& a) { return std::to_string(a.Number()); }
//     // Optional: what the Add log line says after the number.
//     static std::string AddWords(const XmlArticulation&, const std::string& key) {
//       return " for articulation " + key;
//     }
//   };
//   class XmlArticulations : public model::KeyedCollection<XmlArticulation, XmlArticulationsTraits> {
//     // the members that the class adds (CreateForFinale, ...)
//   };
//
// (or `using XmlArticulations = model::KeyedCollection<...>` when it adds
// nothing). `.keys = Keys::FromCaller` makes Add take the key as a second
// argument (no Key function); `Keys::None` appends without a key.
// `.addFailure = AddFailure::InDescription` puts the Add text into the raised
// description instead of the log (MeasureItems); `.duplicates =
// Duplicates::KeepFirst` makes Add ignore an item whose key is present.
//
// Members, each under the standard handler with the label
// "<class> <member> error " and its own code:
//   Add(item[, key])        appends under the key; a duplicate key fails (457)
//                           unless the class keeps the first
//   Count()                 number of items
//   Item(key) / Item(pos)   the item, or null for an absent key (5) or a
//                           position outside 1..Count (9), after the error is
//                           saved as the process-wide copy; no log line
//   Remove(key) / Remove(pos)  later items move up; an absent index fails
//   NewEnum()               the items in list order (a snapshot: the caller
//                           may remove while visiting)
// Range-for over the collection visits the items in order as well.
// Destruction releases the items from the last to the first.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "records/answers.hpp"
#include "runtime/collection.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::model {

// The five codes of a collection's members, in the order Add, Count, Item,
// Remove, NewEnum.
struct CollectionCodes {
  std::uint32_t add, count, item, remove, newEnum;
};

enum class Keys { OfItem, FromCaller, None };
enum class AddFailure { Logged, InDescription };
// What Add does with a key that is there already: fail (457), or keep the
// first item and drop the new one without a word (the catalogues of custom
// lines and staff styles, where a document may hold two alike definitions).
enum class Duplicates { Fail, KeepFirst };

struct CollectionInfo {
  std::string_view className;
  CollectionCodes codes;
  Keys keys = Keys::OfItem;
  AddFailure addFailure = AddFailure::Logged;
  Duplicates duplicates = Duplicates::Fail;
};

// The handler of a member whose log line carries the text that `words`
// answers between the error number and ": " ("MeasureItems AddSorted error
// 457 for MeasureItem ...").
// An error of the plug-in's own passes unchanged; any other is logged and
// raised as `code` (Logged), or raised as `code` with the text as its
// description and no log line (InDescription).
// The body may answer a value, which passes through.
template <class W, class F>
auto GuardWithWords(const std::string& label, std::int32_t code, W&& words, AddFailure mode, F&& body)
    -> decltype(body()) {
  using R = decltype(body());
  // "Go on with the standard steps" in the saving handler's terms: false for
  // a body without a value, no value otherwise (a false converted to the
  // body's value would end the procedure with it instead).
  using GoOn = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;
  return GuardSaving(label, code, std::forward<F>(body), [&](const rt::Error& e) -> GoOn {
    if (e.source() == kSource) return GoOn{};  // the standard steps raise it unchanged
    const std::string text = label + std::to_string(e.number()) + words() + ": " + e.description();
    if (mode == AddFailure::Logged) Fail(code, text);
    throw rt::Error(code, std::string(kSource), text);
  });
}

template <class ItemT, class Traits>
class KeyedCollection {
 public:
  using ItemPtr = std::shared_ptr<ItemT>;
  static constexpr const CollectionInfo& kInfo = Traits::kInfo;

  KeyedCollection() = default;
  KeyedCollection(const KeyedCollection&) = delete;
  KeyedCollection& operator=(const KeyedCollection&) = delete;
  ~KeyedCollection() {
    while (!list_.empty()) list_.remove(list_.count());
  }

  void Add(const ItemPtr& item) requires(Traits::kInfo.keys != Keys::FromCaller) {
    if constexpr (Traits::kInfo.keys == Keys::None) {
      Guard(Label("Add"), answers::Code(kInfo.codes.add), [&] { list_.add(item); });
    } else {
      std::string key;
      GuardWithWords(
          Label("Add"), answers::Code(kInfo.codes.add), [&] { return Words(*item, key); }, kInfo.addFailure,
          [&] {
            key = Traits::Key(*item);
            AddKeyed(key, item);
          });
    }
  }

  void Add(const ItemPtr& item, const std::string& key) requires(Traits::kInfo.keys == Keys::FromCaller) {
    GuardWithWords(
        Label("Add"), answers::Code(kInfo.codes.add), [&] { return Words(*item, key); }, kInfo.addFailure,
        [&] { AddKeyed(key, item); });
  }

  std::int32_t Count() const {
    return Guard(Label("Count"), answers::Code(kInfo.codes.count),
                 [&] { return rt::checked32(static_cast<std::int64_t>(list_.count())); });
  }

  ItemPtr Item(std::string_view key) const {
    // An absent key is the usual answer of a look-up before an add (the
    // measure items ask once per item): it is answered here, the error the
    // list raises for it kept as the handler would keep it, not raised.
    const rt::Convention& c = Convention();
    if (!(c.bypass && c.bypass()) && !list_.exists(std::string(key))) {
      if (c.save) c.save(rt::runtimeError(rt::err::InvalidCall));
      return ItemPtr{};
    }
    return Answering([&] { return list_.item(std::string(key)); });
  }
  ItemPtr Item(std::int32_t position) const {
    return Answering([&] { return list_.item(Position(position)); });
  }

  void Remove(std::string_view key) {
    Guard(Label("Remove"), answers::Code(kInfo.codes.remove), [&] { list_.remove(std::string(key)); });
  }
  void Remove(std::int32_t position) {
    Guard(Label("Remove"), answers::Code(kInfo.codes.remove), [&] { list_.remove(Position(position)); });
  }

  std::vector<ItemPtr> NewEnum() const {
    return Guard(Label("NewEnum"), answers::Code(kInfo.codes.newEnum), [&] {
      std::vector<ItemPtr> items;
      items.reserve(list_.count());
      for (const ItemPtr& item : list_) items.push_back(item);
      return items;
    });
  }

  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }

 protected:
  static std::string Label(std::string_view member) {
    return std::string(kInfo.className) + " " + std::string(member) + " error ";
  }
  static std::string Words(const ItemT& item, const std::string& key) {
    if constexpr (requires { Traits::AddWords(item, key); })
      return Traits::AddWords(item, key);
    else
      return {};
  }
  // Negative positions are out of range like 0.
  static std::size_t Position(std::int32_t position) {
    return position < 1 ? std::size_t{0} : static_cast<std::size_t>(position);
  }

  // The list itself, for the members that a class adds.
  rt::Collection<ItemPtr>& List() { return list_; }
  const rt::Collection<ItemPtr>& List() const { return list_; }

 private:
  void AddKeyed(const std::string& key, const ItemPtr& item) {
    if (kInfo.duplicates == Duplicates::KeepFirst && list_.exists(key)) return;
    list_.add(key, item);
  }

  // Item's handler: an absent key or position is the answer "no object".
  template <class F>
  ItemPtr Answering(F&& lookup) const {
    return GuardSaving(Label("Item"), answers::Code(kInfo.codes.item), std::forward<F>(lookup),
                       [](const rt::Error& e) -> std::optional<ItemPtr> {
                         if (e.source() == kSource) return std::nullopt;
                         if (e.number() == rt::err::InvalidCall || e.number() == rt::err::Subscript) return ItemPtr{};
                         return std::nullopt;
                       });
  }

  rt::Collection<ItemPtr> list_;
};

}  // namespace trelmont::model
