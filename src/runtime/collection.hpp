#pragma once
// The runtime's keyed collection: items in insertion order, optionally under
// a text key (exact, case-sensitive). Adding a key twice is runtime error 457;
// asking for a key that is not there is runtime error 5; an index outside
// 1..count is runtime error 9.
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/error.hpp"

namespace rt {

template <class T>
class Collection {
 public:
  std::size_t count() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  void add(T item) { items_.push_back({std::nullopt, std::move(item)}); }

  void add(const std::string& key, T item) {
    if (index_.count(key)) raiseRuntime(err::DuplicateKey);
    index_.emplace(key, items_.size());
    items_.push_back({key, std::move(item)});
  }

  // Inserts before the item at 1-based `before`; the items from there on move
  // up one place. A position outside 1..count is runtime error 9.
  void insert(std::size_t before, const std::string& key, T item) {
    const std::size_t pos = checkedIndex(before);
    if (index_.count(key)) raiseRuntime(err::DuplicateKey);
    for (auto& entry : index_)
      if (entry.second >= pos) ++entry.second;
    index_.emplace(key, pos);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos), {key, std::move(item)});
  }

  bool exists(const std::string& key) const { return index_.count(key) != 0; }

  T& item(const std::string& key) { return items_[position(key)].second; }
  const T& item(const std::string& key) const { return items_[position(key)].second; }

  // 1-based, as the runtime counts.
  T& item(std::size_t index) { return items_[checkedIndex(index)].second; }
  const T& item(std::size_t index) const { return items_[checkedIndex(index)].second; }

  T* find(const std::string& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
  }
  const T* find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
  }

  void remove(const std::string& key) { eraseAt(position(key)); }
  void remove(std::size_t index) { eraseAt(checkedIndex(index)); }

  void clear() {
    items_.clear();
    index_.clear();
  }

  auto begin() { return Values<typename Items::iterator>{items_.begin()}; }
  auto end() { return Values<typename Items::iterator>{items_.end()}; }
  auto begin() const { return Values<typename Items::const_iterator>{items_.begin()}; }
  auto end() const { return Values<typename Items::const_iterator>{items_.end()}; }

 private:
  using Entry = std::pair<std::optional<std::string>, T>;
  using Items = std::vector<Entry>;

  template <class It>
  struct Values {
    It it;
    auto& operator*() const { return it->second; }
    auto* operator->() const { return &it->second; }
    Values& operator++() {
      ++it;
      return *this;
    }
    bool operator==(const Values& o) const { return it == o.it; }
  };

  std::size_t position(const std::string& key) const {
    auto it = index_.find(key);
    if (it == index_.end()) raiseRuntime(err::InvalidCall);
    return it->second;
  }

  std::size_t checkedIndex(std::size_t index) const {
    if (index < 1 || index > items_.size()) raiseRuntime(err::Subscript);
    return index - 1;
  }

  void eraseAt(std::size_t pos) {
    if (items_[pos].first) index_.erase(*items_[pos].first);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
    if (pos == items_.size()) return;  // the last item: no other place changes
    for (auto& [key, at] : index_)
      if (at > pos) --at;
  }

  Items items_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace rt
