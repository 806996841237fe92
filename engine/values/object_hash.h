// ObjectHash: the members of a hash value, kept in byte order of their keys.
//
// Most hashes are small (an album has seven members, a track two), and they
// are copied often: a loop variable gets a one-level copy of every element it
// visits. A small hash is therefore one sorted array, copied in one piece and
// searched by bisection. A hash that grows past kFlatLimit members moves into
// a balanced tree for good, so that building a large one stays n log n.
//
// The interface is the part of std::map the interpreter uses. Members are
// reached through const references whose value (`second`) stays assignable:
// a member's key never changes, its handle may.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/values/value_memory.h"

namespace KIV {

class ObjectRef;

// A member's key. Keys of up to 15 bytes (every key of an album and of a
// track) are held in place, so an entry costs 24 bytes and copying a hash
// copies no key storage; longer keys have storage of their own.
class HashKey {
 public:
  // A short text laid out as a short key is: compared with a key in two
  // words, without reading either's length first.
  class Probe {
   public:
    explicit Probe(std::string_view text) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      // Names are looked up all the time: the bytes are gathered with a few
      // loads (overlapping where the text is not a whole word) rather than
      // a copy of variable length.
      const char* data = text.data();
      const std::size_t size = text.size();
      uint64_t low = 0;
      uint64_t high = 0;
      if (size >= 8) {
        std::memcpy(&low, data, 8);
        if (size > 8) {
          std::memcpy(&high, data + size - 8, 8);
          high >>= (16 - size) * 8;
        }
      } else if (size >= 4) {
        uint32_t first;
        uint32_t last;
        std::memcpy(&first, data, 4);
        std::memcpy(&last, data + size - 4, 4);
        low = first | (uint64_t{last} << ((size - 4) * 8));
      } else {
        for (std::size_t i = 0; i < size; ++i) low |= uint64_t{static_cast<unsigned char>(data[i])} << (i * 8);
      }
      words_[0] = low;
      words_[1] = high | (uint64_t{size} << 56);
#else
      char bytes[16] = {};
      std::memcpy(bytes, text.data(), text.size());
      bytes[kLengthByte] = static_cast<char>(text.size());
      std::memcpy(words_, bytes, sizeof words_);
#endif
    }
    static bool fits(std::string_view text) { return text.size() <= kLengthByte; }

   private:
    friend class HashKey;
    uint64_t words_[2];
  };

  HashKey() noexcept { std::memset(bytes_, 0, sizeof bytes_); }
  explicit HashKey(std::string_view text) { assign(text); }
  // A short key is its sixteen bytes: copied as they are.
  HashKey(const HashKey& other) {
    if (other.isLong()) {
      assign(other.view());
    } else {
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    }
  }
  HashKey(HashKey&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    std::memset(other.bytes_, 0, sizeof other.bytes_);
  }
  HashKey& operator=(const HashKey& other) {
    if (!isLong() && !other.isLong()) {
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    } else if (this != &other) {
      HashKey copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  HashKey& operator=(HashKey&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      std::memset(other.bytes_, 0, sizeof other.bytes_);
    }
    return *this;
  }
  ~HashKey() { release(); }

  std::string_view view() const {
    if (!isLong()) return std::string_view(bytes_, static_cast<unsigned char>(bytes_[kLengthByte]));
    const char* data;
    uint32_t size;
    std::memcpy(&data, bytes_, sizeof data);
    std::memcpy(&size, bytes_ + sizeof data, sizeof size);
    return std::string_view(data, size);
  }
  operator std::string_view() const { return view(); }          // NOLINT: a key reads as text
  operator std::string() const { return std::string(view()); }  // NOLINT

  bool matches(const Probe& probe) const {
    uint64_t words[2];
    std::memcpy(words, bytes_, sizeof words);
    return words[0] == probe.words_[0] && words[1] == probe.words_[1];
  }

  friend bool operator==(const HashKey& key, std::string_view text) { return key.view() == text; }
  // The same test, without a call to compare bytes when the text is short.
  bool equals(std::string_view text) const {
    return Probe::fits(text) ? matches(Probe(text)) : view() == text;
  }
  // Equal keys have equal bytes when short (see Probe).
  bool sameAs(const HashKey& other) const {
    if (!isLong() && !other.isLong()) return std::memcmp(bytes_, other.bytes_, sizeof bytes_) == 0;
    return view() == other.view();
  }
  friend bool operator!=(const HashKey& key, std::string_view text) { return key.view() != text; }

 private:
  static constexpr std::size_t kLengthByte = 15;
  static constexpr char kLongMark = static_cast<char>(0xFF);
  bool isLong() const { return bytes_[kLengthByte] == kLongMark; }
  // Short keys are zero after their text, so that equal keys have equal
  // bytes (see Probe).
  void assign(std::string_view text) {
    if (text.size() <= kLengthByte) {
      std::memset(bytes_, 0, sizeof bytes_);
      std::memcpy(bytes_, text.data(), text.size());
      bytes_[kLengthByte] = static_cast<char>(text.size());
      return;
    }
    if (text.size() > UINT32_MAX) throw std::length_error("hash key too long");
    char* data = ValueAllocator<char>().allocate(text.size());
    std::memcpy(data, text.data(), text.size());
    const auto size = static_cast<uint32_t>(text.size());
    std::memcpy(bytes_, &data, sizeof data);
    std::memcpy(bytes_ + sizeof data, &size, sizeof size);
    bytes_[kLengthByte] = kLongMark;
  }
  void release() noexcept {
    if (!isLong()) return;
    const std::string_view text = view();
    ValueAllocator<char>().deallocate(const_cast<char*>(text.data()), text.size());
    std::memset(bytes_, 0, sizeof bytes_);
  }

  char bytes_[16];
};

// A key looked up again and again (a member of a name cut once): its text,
// laid out once as a short key is where it fits, and where it was found last
// time (see BasicObjectHash::findNear), which only speeds the search up.
class NearKey {
 public:
  explicit NearKey(std::string_view text)
      : text_(text), probe_(HashKey::Probe::fits(text) ? text : std::string_view()) {}
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }
  bool matches(const HashKey& key) const {
    return HashKey::Probe::fits(text_) ? key.matches(probe_) : key.view() == text_;
  }
  uint32_t& hint() const { return hint_; }

 private:
  std::string text_;
  HashKey::Probe probe_;  // the text laid out as a short key, where it fits
  mutable uint32_t hint_ = 0;
};

template <typename Ref>
struct BasicHashEntry {
  HashKey first;
  mutable Ref second;
};

template <typename Ref>
class BasicObjectHash {
 public:
  using Entry = BasicHashEntry<Ref>;
  using value_type = Entry;

 private:
  struct KeyLess {
    using is_transparent = void;
    bool operator()(const Entry& a, const Entry& b) const { return a.first.view() < b.first.view(); }
    bool operator()(const Entry& a, std::string_view b) const { return a.first.view() < b; }
    bool operator()(std::string_view a, const Entry& b) const { return a < b.first.view(); }
  };
  using Flat = std::vector<Entry, ValueAllocator<Entry>>;
  using Tree = std::set<Entry, KeyLess, ValueAllocator<Entry>>;
  static constexpr std::size_t kFlatLimit = 32;
  static constexpr std::size_t kLinearSearchLimit = 16;

 public:
  class const_iterator {
   public:
    using value_type = Entry;
    using reference = const Entry&;
    using pointer = const Entry*;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    const_iterator() = default;
    reference operator*() const { return inTree_ ? *node_ : *flat_; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (inTree_) {
        ++node_;
      } else {
        ++flat_;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.inTree_ ? a.node_ == b.node_ : a.flat_ == b.flat_;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) { return !(a == b); }

   private:
    friend class BasicObjectHash;
    explicit const_iterator(const Entry* flat) : flat_(flat) {}
    explicit const_iterator(typename Tree::const_iterator node) : node_(node), inTree_(true) {}
    const Entry* flat_ = nullptr;
    typename Tree::const_iterator node_{};
    bool inTree_ = false;
  };
  using iterator = const_iterator;

  BasicObjectHash() = default;
  BasicObjectHash(const BasicObjectHash& other) : flat_(other.flat_) {
    if (other.tree_) tree_ = std::make_unique<Tree>(*other.tree_);
  }
  BasicObjectHash(BasicObjectHash&& other) noexcept = default;
  BasicObjectHash& operator=(const BasicObjectHash& other) {
    if (this != &other) {
      BasicObjectHash copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  BasicObjectHash& operator=(BasicObjectHash&& other) noexcept = default;

  const_iterator begin() const {
    return tree_ ? const_iterator(tree_->begin()) : const_iterator(flat_.data());
  }
  const_iterator end() const {
    return tree_ ? const_iterator(tree_->end()) : const_iterator(flat_.data() + flat_.size());
  }
  std::size_t size() const { return tree_ ? tree_->size() : flat_.size(); }
  // Whether `test` holds for every entry, in byte order of the keys.
  template <typename Test>
  bool allOf(Test test) const {
    if (tree_) {
      for (const Entry& entry : *tree_) {
        if (!test(entry)) return false;
      }
      return true;
    }
    for (const Entry& entry : flat_) {
      if (!test(entry)) return false;
    }
    return true;
  }
  bool empty() const { return size() == 0; }

  const_iterator find(std::string_view key) const {
    if (tree_) return const_iterator(tree_->find(key));
    // A short array is searched from the start: most keys differ in length,
    // which is cheaper to test than their bytes.
    if (flat_.size() <= kLinearSearchLimit) {
      if (HashKey::Probe::fits(key)) {
        const HashKey::Probe probe(key);
        for (const Entry& entry : flat_) {
          if (entry.first.matches(probe)) return const_iterator(&entry);
        }
        return end();
      }
      for (const Entry& entry : flat_) {
        if (entry.first.view() == key) return const_iterator(&entry);
      }
      return end();
    }
    const auto slot = lowerBound(key);
    return slot != flat_.end() && slot->first.view() == key ? const_iterator(&*slot) : end();
  }
  std::size_t count(std::string_view key) const { return find(key) == end() ? 0 : 1; }

  // find, for a key laid out once, trying first the place (its hint) where
  // it was found last time in a hash of this shape (a name looked up again
  // and again: in the same table, or in the same member of every album), and
  // updating it.
  const_iterator findNear(const NearKey& key) const {
    return findNearWith(key.text(), key.hint(),
                        [&key](const HashKey& stored) { return key.matches(stored); });
  }

  // emplace, with `hint` as findNear has it: a key missing from the place it
  // was last inserted at (a member made again in a hash of the same shape)
  // goes there without a search.
  std::pair<const_iterator, bool> emplaceNear(std::string_view key, Ref value, uint32_t& hint) {
    if (!tree_ && hint <= flat_.size() && flat_.size() < kFlatLimit &&
        (hint == 0 || flat_[hint - 1].first.view() < key) &&
        (hint == flat_.size() || key < flat_[hint].first.view())) {
      const auto slot = flat_.insert(flat_.begin() + hint, Entry{HashKey(key), std::move(value)});
      return {const_iterator(&*slot), true};
    }
    const auto placed = emplace(key, std::move(value));
    if (!tree_) hint = static_cast<uint32_t>(&*placed.first - flat_.data());
    return placed;
  }

  // The member `key`, inserted with an empty handle when missing.
  Ref& operator[](std::string_view key) { return emplace(key, Ref()).first->second; }

  // The member `key`; throws std::out_of_range when missing.
  Ref& at(std::string_view key) const {
    const const_iterator found = find(key);
    if (found == end()) throw std::out_of_range("ObjectHash::at");
    return found->second;
  }

  // Inserts `key` with `value` unless present; the member and whether it is new.
  std::pair<const_iterator, bool> emplace(std::string_view key, Ref value) {
    if (tree_) {
      const auto found = tree_->find(key);
      if (found != tree_->end()) return {const_iterator(found), false};
      return {const_iterator(tree_->insert(Entry{HashKey(key), std::move(value)}).first), true};
    }
    auto slot = lowerBound(key);
    if (slot != flat_.end() && slot->first.view() == key) return {const_iterator(&*slot), false};
    if (flat_.size() == kFlatLimit) {
      moveIntoTree();
      return emplace(key, std::move(value));
    }
    slot = flat_.insert(slot, Entry{HashKey(key), std::move(value)});
    return {const_iterator(&*slot), true};
  }

  // Adds `key` at the end, for a caller that builds a small hash from a
  // fixed list of keys in order (each sorts after those present; at most
  // kFlatLimit of them): no search and no comparison.
  void appendInOrder(const HashKey& key, Ref value) {
    assert(!tree_ && flat_.size() < kFlatLimit && (flat_.empty() || flat_.back().first.view() < key.view()));
    flat_.push_back(Entry{key, std::move(value)});
  }

  // Erases the member `position` names (found by find()).
  void erase(const_iterator position) {
    if (tree_) {
      tree_->erase(position.node_);
      return;
    }
    flat_.erase(flat_.begin() + (position.flat_ - flat_.data()));
  }

  std::size_t erase(std::string_view key) {
    if (tree_) {
      const auto found = tree_->find(key);
      if (found == tree_->end()) return 0;
      tree_->erase(found);
      return 1;
    }
    const auto slot = lowerBound(key);
    if (slot == flat_.end() || slot->first.view() != key) return 0;
    flat_.erase(slot);
    return 1;
  }

  // Becomes a copy of `other`'s members in the storage it has, when both are
  // arrays; false (and nothing done) otherwise.
  bool assignArrayForm(const BasicObjectHash& other) {
    if (tree_ || other.tree_) return false;
    flat_ = other.flat_;
    return true;
  }

  // Room for `count` members without growing, while the hash is an array.
  void reserve(std::size_t count) {
    if (!tree_ && count <= kFlatLimit) flat_.reserve(count);
  }

  void clear() {
    flat_.clear();
    tree_.reset();
  }

 private:
  // findNear's search: at `hint` first (with `matches`), else the whole hash.
  template <typename Matches>
  const_iterator findNearWith(std::string_view key, uint32_t& hint, Matches matches) const {
    if (!tree_ && hint < flat_.size() && matches(flat_[hint].first)) return const_iterator(&flat_[hint]);
    const const_iterator found = find(key);
    if (!tree_ && found != end()) hint = static_cast<uint32_t>(&*found - flat_.data());
    return found;
  }
  typename Flat::const_iterator lowerBound(std::string_view key) const {
    std::size_t low = 0;
    std::size_t high = flat_.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (flat_[middle].first.view() < key) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return flat_.begin() + static_cast<std::ptrdiff_t>(low);
  }
  typename Flat::iterator lowerBound(std::string_view key) {
    const auto found = static_cast<const BasicObjectHash&>(*this).lowerBound(key);
    return flat_.begin() + (found - flat_.cbegin());
  }

  void moveIntoTree() {
    auto tree = std::make_unique<Tree>();
    for (Entry& entry : flat_) tree->insert(tree->end(), std::move(entry));
    tree_ = std::move(tree);
    Flat().swap(flat_);
  }

  Flat flat_;
  std::unique_ptr<Tree> tree_;  // set once the hash outgrew the array
};

}  // namespace KIV
