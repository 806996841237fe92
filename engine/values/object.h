// Template values: Object (None, Scalar, Array, Hash, Token) and ObjectRef,
// its reference-counted handle.
//
// Copying a handle shares the Object; copying an Object copies one level (a
// new container over the same shared element handles). Nothing makes a deep
// copy. In-place changes to an Object are seen through every handle, which is
// what the interpreter relies on for loop variables, macro arguments and the
// symbol tables that nested parsers share.
//
// Templates can build Object trees of any depth, so releasing the last handle
// of a tree never recurses as deep as the tree: records whose count reaches
// zero are queued and destroyed one at a time by the outermost release.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/source/token.h"
#include "engine/values/object_hash.h"
#include "engine/values/value_memory.h"

namespace KIV {

// The library's own error: raised when a value is used as the wrong kind.
class kivexception : public std::runtime_error {
 public:
  explicit kivexception(const std::string& message) : std::runtime_error(message) {}
};

enum class ObjectKind : int32_t { None = 0, Scalar = 1, Array = 2, Hash = 3, Token = 4 };

class Object;
class ObjectRef;
class ValuePool;

using ObjectArray = std::vector<ObjectRef, ValueAllocator<ObjectRef>>;
// Keys compare as unsigned bytes (std::string's order), so they sort in byte
// order; members are found by string_view, without a copy of the key.
using ObjectHash = BasicObjectHash<ObjectRef>;

// A shared handle to an Object. Empty handles hold no value.
class ObjectRef {
 public:
  ObjectRef() = default;
  // Takes ownership of a newly created Object (allocated with new).
  explicit ObjectRef(Object* adopted);
  ObjectRef(const ObjectRef& other);
  ObjectRef(ObjectRef&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }
  ObjectRef& operator=(const ObjectRef& other);
  ObjectRef& operator=(ObjectRef&& other) noexcept;
  ~ObjectRef() { release(record_); }

  // A handle to a new Object holding `value` (moved in).
  static ObjectRef make(Object value);
  // A handle to a new Object built where it will live, from what one of
  // Object's constructors takes: no temporary to move and destroy.
  template <typename... Args>
  static ObjectRef emplace(Args&&... args);

  Object* get() const;
  Object& operator*() const { return *get(); }
  Object* operator->() const { return get(); }
  explicit operator bool() const { return record_ != nullptr; }
  bool sameAs(const ObjectRef& other) const { return record_ == other.record_; }
  int32_t useCount() const;
  void reset();
  // Whether the value's record came from `pool` (see ValuePool).
  bool livesIn(const ValuePool* pool) const noexcept;

 public:
  struct SharedRecord;  // defined below Object

 private:
  friend class ValueScope;
  static SharedRecord* createRecord(Object&& value);
  static void destroyRecord(SharedRecord* record, bool onHeap) noexcept;
  // Drops one count of `record`; at zero its Object is destroyed, without
  // recursing into the Objects its payload holds (see object.cpp).
  static void release(SharedRecord* record) noexcept;
  static void releaseLast(SharedRecord* record) noexcept;
  SharedRecord* record_ = nullptr;
};

// A token held by a value, out of line: tokens live in values only while an
// expression is evaluated, and inline they would make every value larger.
class TokenBox {
 public:
  explicit TokenBox(const Token& token);
  explicit TokenBox(Token&& token);
  TokenBox(const TokenBox& other) : TokenBox(*other.token_) {}
  TokenBox(TokenBox&& other) noexcept : token_(other.token_) { other.token_ = nullptr; }
  TokenBox& operator=(const TokenBox& other);
  TokenBox& operator=(TokenBox&& other) noexcept;
  ~TokenBox();

  Token& get() const { return *token_; }

 private:
  Token* token_;
};

// A scalar's text kept where it already lies (an album field inside the host's
// record) instead of copied into the value's own memory. Whoever makes one
// keeps the characters alive and unchanged for as long as the value lives.
struct BorrowedText {
  const char* data;
  std::size_t size;
};

// The writes since the start of the thread that may have changed a value
// something else holds too (see Symbols::lookupForWrite): a value made since
// the last one is still exactly as it was made. Every way a template changes
// a value in place starts with a write look-up; what a read gives is only
// read (functions, built-ins and macro bodies that change nothing included).
// The count stops at its largest value, which then means "any number".
class ValueWrites {
 public:
  static constexpr uint32_t kUncounted = UINT32_MAX;
  static uint32_t count() noexcept { return count_; }
  static void note() noexcept {
    if (count_ != kUncounted) ++count_;
  }

 private:
  static thread_local uint32_t count_;
};

// How a deferred hash is made and recognised: `make` builds the hash from
// the text; `unchanged` tells whether a hash made earlier is still exactly
// what `make` gives, held through nothing but its own members. `remake`, if
// not null, turns a hash that `make` gave for another text of this source,
// and that nothing else holds any part of, into exactly what `make` gives
// for `text`, in place; false, with nothing changed, when the two differ in
// a way it does not mend.
struct DeferredSource {
  Object (*make)(std::string_view text);
  bool (*unchanged)(const Object& made, std::string_view text) noexcept;
  bool (*remake)(Object& made, std::string_view text);
};

// A hash value made only when something first looks into it, from a text that
// stays alive and unchanged for as long as the value lives (an album, from
// the host's record). Thousands of albums wait in the list this way while a
// loop makes, reads and gives back one at a time: memory touched is time.
class DeferredHash {
 public:
  // For a text that `holds` only.
  DeferredHash(const DeferredSource& source, std::string_view text)
      : source_(&source), data_(text.data()), size_(static_cast<uint32_t>(text.size())) {}
  static bool holds(std::string_view text) { return text.size() <= UINT32_MAX; }
  DeferredHash(const DeferredHash&) = delete;  // see Object::copyPayload
  DeferredHash(DeferredHash&&) noexcept = default;
  DeferredHash& operator=(const DeferredHash&) = delete;
  DeferredHash& operator=(DeferredHash&&) noexcept = default;

 private:
  friend class Object;
  std::string_view text() const { return std::string_view(data_, size_); }

  const DeferredSource* source_;
  const char* data_;
  uint32_t size_;
  uint32_t madeAt_ = 0;  // ValueWrites::count() when it was made
  ObjectRef made_;       // the hash once made: a plain Hash held here alone
};

class Object {
 public:
  Object() = default;
  explicit Object(ObjectKind kind);
  Object(const std::string& text);  // NOLINT: a text is a scalar
  Object(const Text& text);         // NOLINT
  Object(const char* text);         // NOLINT
  explicit Object(const Token& token);
  explicit Object(Token&& token);  // the lexer's fresh tokens are moved in
  explicit Object(BorrowedText text) : payload_(text) {}
  explicit Object(DeferredHash&& deferred) : payload_(std::move(deferred)) {}
  Object(const Object& other);     // one-level copy
  Object(Object&& other) noexcept;
  Object& operator=(const Object& other);  // one-level copy, in place
  Object& operator=(Object&& other) noexcept;
  Object& operator=(const std::string& text);
  Object& operator=(const Text& text);
  Object& operator=(const char* text);  // without it, obj = "x" would be ambiguous
  Object& operator=(const Token& token);
  // Most values a render drops are empty or texts: inline, so that an empty
  // one costs a look at its kind.
  ~Object() = default;

  // The kind is the index of the payload's alternative; a borrowed text and
  // a deferred hash, listed last, are a scalar and a hash.
  ObjectKind kind() const {
    static constexpr ObjectKind kKindOfIndex[] = {ObjectKind::None, ObjectKind::Scalar, ObjectKind::Array,
                                                  ObjectKind::Hash, ObjectKind::Token,  ObjectKind::Scalar,
                                                  ObjectKind::Hash};
    const std::size_t index = payload_.index();
    return index < sizeof kKindOfIndex / sizeof kKindOfIndex[0] ? kKindOfIndex[index] : ObjectKind::None;
  }
  void reset(ObjectKind kind);
  void clear();

  // Typed access; the wrong kind raises kivexception. A borrowed text is
  // copied into a Text of its own the first time scalar() is asked for, so
  // readers that only look should use text(), which never copies.
  Text& scalar();
  const Text& scalar() const;
  std::string_view text() const;
  ObjectArray& array();
  const ObjectArray& array() const;
  ObjectHash& hash();
  const ObjectHash& hash() const;
  Token& token();
  const Token& token() const;

  bool hasKey(const std::string& key) const;

  // The text this value holds in storage of its own, or null (another kind,
  // or a borrowed text): a new text can be written into it in place.
  Text* heldText() noexcept { return std::get_if<Text>(&payload_); }

  // Turns this value into a scalar that reads `text` in place (see
  // BorrowedText), or that holds an empty text of its own.
  void borrowText(std::string_view text) noexcept;
  void emptyText() noexcept;

  // Whether this scalar reads its text in place from exactly `text` (the
  // same characters, not an equal copy).
  bool borrows(std::string_view text) const noexcept {
    const BorrowedText* borrowed = std::get_if<BorrowedText>(&payload_);
    return borrowed != nullptr && borrowed->data == text.data() && borrowed->size == text.size();
  }

  // *this = source, for a hash assigned over a hash (a loop variable on
  // every pass): the same one-level copy, made in this value's own storage.
  // Only for a source that the caller keeps alive and that does not live
  // inside this value. False, with nothing done, when either is not a hash
  // held as an array.
  bool assignHashInPlace(const Object& source);

  // A deferred hash whose made hash is still exactly as made, and reachable
  // through nothing else, drops it: the next look makes it again, equal in
  // every way a template can tell. Loops call this on the elements they have
  // left behind. Anything else is left as it is. The hash dropped last is
  // kept aside for the next deferred hash of its source to be made in (see
  // DeferredSource::remake), until the scope of its values ends.
  void foldDeferred() noexcept;

 private:
  // The alternatives are listed in ObjectKind order, so the index of the held
  // alternative is the code of the kind.
  using Payload =
      std::variant<std::monostate, Text, ObjectArray, ObjectHash, TokenBox, BorrowedText, DeferredHash>;
  static constexpr std::size_t kBorrowedIndex = 5;
  static constexpr std::size_t kDeferredIndex = 6;
  static_assert(std::variant_size_v<Payload> == kDeferredIndex + 1,
                "one payload alternative per ObjectKind, then the borrowed text and the deferred hash");

  // A one-level copy of `source`; a deferred hash is made first and copied as
  // the plain hash it stands for, so that the copy shares its members.
  static Payload copyPayload(const Payload& source);

  // The hash a deferred hash stands for, made on first use (also by readers:
  // they cannot tell the two apart).
  static ObjectHash& madeHash(DeferredHash& deferred);

  // Turns a borrowed text into a Text of this value's own; const, since a
  // reader of scalar() cannot tell the two apart.
  void ownText() const;

  // The empty payload of `kind`; an invalid code raises "Invalid object type".
  static Payload emptyPayload(ObjectKind kind);

  // Raises kivexception with `message`: the typed accessors' slow way out.
  [[noreturn]] static void wrongKind(const char* message);
  // hash() for anything but a plain hash: a deferred one is made first.
  ObjectHash& otherHash() const;

  // Installs a new payload and only then destroys the old one, so
  // that a source living inside the old payload stays valid while it is read.
  void replacePayload(Payload&& payload) noexcept;

  mutable Payload payload_;
};

// The typed accessors are used on every step of a render: inline, with the
// wrong kind raised out of line.
inline std::string_view Object::text() const {
  if (const BorrowedText* borrowed = std::get_if<BorrowedText>(&payload_)) {
    return std::string_view(borrowed->data, borrowed->size);
  }
  if (const Text* own = std::get_if<Text>(&payload_)) return std::string_view(own->data(), own->size());
  wrongKind("Object is not a scalar");
}

inline ObjectArray& Object::array() {
  if (ObjectArray* own = std::get_if<ObjectArray>(&payload_)) return *own;
  wrongKind("Object is not a array");
}

inline const ObjectArray& Object::array() const {
  if (const ObjectArray* own = std::get_if<ObjectArray>(&payload_)) return *own;
  wrongKind("Object is not a array");
}

inline ObjectHash& Object::hash() {
  if (ObjectHash* own = std::get_if<ObjectHash>(&payload_)) return *own;
  return otherHash();
}

inline const ObjectHash& Object::hash() const {
  if (const ObjectHash* own = std::get_if<ObjectHash>(&payload_)) return *own;
  return otherHash();
}

inline Token& Object::token() {
  if (TokenBox* box = std::get_if<TokenBox>(&payload_)) return box->get();
  wrongKind("Object is not a token");
}

inline const Token& Object::token() const {
  if (const TokenBox* box = std::get_if<TokenBox>(&payload_)) return box->get();
  wrongKind("Object is not a token");
}

// A value and its count of handles. Records whose count reached zero wait in
// a queue to be destroyed (see release), linked through the place where their
// count was. A record made while a ValueScope is open lives in a slot of that
// scope's pool, which the slot's block names; one made outside any scope is
// allocated on its own, and says so.
struct ObjectRef::SharedRecord {
  explicit SharedRecord(Object&& value, bool onHeap) : object(std::move(value)) {
    link.alive.count = 1;
    link.alive.onHeap = onHeap ? 1 : 0;
  }
  template <typename... Args>
  explicit SharedRecord(std::in_place_t, bool onHeap, Args&&... args) : object(std::forward<Args>(args)...) {
    link.alive.count = 1;
    link.alive.onHeap = onHeap ? 1 : 0;
  }
  SharedRecord(const SharedRecord&) = delete;
  SharedRecord& operator=(const SharedRecord&) = delete;

  // First, so that a pool walk can read the count from the start of a slot:
  // free slots hold 0 there. Queued records are never walked; in the queue
  // the link's lowest bit keeps whether the record is on the heap (records
  // are aligned, so the bit is free in the address of the next one).
  struct Alive {
    int32_t count;
    uint32_t onHeap;
  };
  union Link {
    Alive alive;
    std::uintptr_t nextDead;
  } link;
  Object object;
};

template <typename... Args>
ObjectRef ObjectRef::emplace(Args&&... args) {
  ObjectRef handle;
  ValuePool* pool = ValuePool::current();
  if (pool == nullptr) {
    handle.record_ = new SharedRecord(std::in_place, true, std::forward<Args>(args)...);
    return handle;
  }
  void* slot = pool->records().allocate();
  try {
    handle.record_ = new (slot) SharedRecord(std::in_place, false, std::forward<Args>(args)...);
  } catch (...) {
    pool->records().release(slot);
    throw;
  }
  pool->taken();
  return handle;
}

// Handles are copied and dropped everywhere in the interpreter: the counting
// is inline, only the last release goes out of line.
inline ObjectRef::ObjectRef(const ObjectRef& other) : record_(other.record_) {
  if (record_ != nullptr) ++record_->link.alive.count;
}

inline void ObjectRef::release(SharedRecord* record) noexcept {
  if (record != nullptr && --record->link.alive.count == 0) releaseLast(record);
}

// Both assignments store the new record before releasing the old one: the
// release may destroy the Object that holds this very handle (or `other`).
inline ObjectRef& ObjectRef::operator=(const ObjectRef& other) {
  if (record_ == other.record_) return *this;
  SharedRecord* incoming = other.record_;
  if (incoming != nullptr) ++incoming->link.alive.count;
  SharedRecord* previous = record_;
  record_ = incoming;
  release(previous);
  return *this;
}

inline ObjectRef& ObjectRef::operator=(ObjectRef&& other) noexcept {
  if (this == &other) return *this;
  SharedRecord* previous = record_;
  record_ = other.record_;
  other.record_ = nullptr;
  release(previous);
  return *this;
}

inline Object* ObjectRef::get() const {
  return record_ == nullptr ? nullptr : &record_->object;
}

inline int32_t ObjectRef::useCount() const {
  return record_ == nullptr ? 0 : record_->link.alive.count;
}

// Reclaims, when it ends, every value created during its life that is still
// alive. Values can hold themselves (a hash assigned to its own member holds a
// copy that holds the member); counting alone never frees such cycles. Use it
// only around work whose values are all dropped by the end of the scope, such
// as one whole album export: anything created inside and still held outside
// would be emptied.
class ValueScope {
 public:
  ValueScope();  // throws std::bad_alloc
  ~ValueScope();
  ValueScope(const ValueScope&) = delete;
  ValueScope& operator=(const ValueScope&) = delete;

 private:
  ValuePool* pool_;
};

}  // namespace KIV
