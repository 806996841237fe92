#include "engine/values/object.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/values/value_memory.h"

namespace KIV {

namespace {

[[noreturn]] void throwInvalidKind() {
  throw kivexception("Invalid object type");
}

}  // namespace

// ---------------------------------------------------------------------------
// ObjectRef

namespace {

static_assert(alignof(ObjectRef::SharedRecord) <= alignof(void*), "pool slots are aligned for pointers only");
static_assert(sizeof(ObjectRef::SharedRecord) <= 48, "a value record stays small: albums make millions");

int32_t slotCount(const void* slot) {
  int32_t count;
  std::memcpy(&count, slot, sizeof count);
  return count;
}

}  // namespace

ObjectRef::SharedRecord* ObjectRef::createRecord(Object&& value) {
  ValuePool* pool = ValuePool::current();
  if (pool == nullptr) return new SharedRecord(std::move(value), true);
  void* slot = pool->records().allocate();
  auto* record = new (slot) SharedRecord(std::move(value), false);
  pool->taken();
  return record;
}

void ObjectRef::destroyRecord(SharedRecord* record, bool onHeap) noexcept {
  if (onHeap) {
    delete record;
    return;
  }
  ValuePool* pool = ValuePool::ownerOf(record);
  record->~SharedRecord();
  const int32_t freeMark = 0;
  std::memcpy(static_cast<void*>(record), &freeMark, sizeof freeMark);
  pool->records().release(record);
  pool->returned();
}

bool ObjectRef::livesIn(const ValuePool* pool) const noexcept {
  return record_ != nullptr && record_->link.alive.onHeap == 0 && ValuePool::ownerOf(record_) == pool;
}

namespace {

// The made hash that foldDeferred dropped last, kept in the pool its records
// came from (the current one then) for the next deferred hash of its source
// to be made in: a loop over albums then rewrites one album's values where
// they lie instead of giving them all back and making the next album's anew.
// Nothing else holds any part of it. Given back when the pool's scope ends.
struct SpareHash {
  ValuePool* pool = nullptr;
  const DeferredSource* source = nullptr;
  ObjectRef made;
};
thread_local SpareHash spareHash;

}  // namespace

// ---------------------------------------------------------------------------
// ValueScope

// Throws std::bad_alloc when there is no memory for the pool.
ValueScope::ValueScope() : pool_(new ValuePool(sizeof(ObjectRef::SharedRecord), ValuePool::current())) {
  ValuePool::current() = pool_;
}

// Values still alive here were created inside the scope and, by the scope's
// contract, are held by nothing outside it: only cycles (a hash holding a copy
// of itself, say) keep them. One walk over the pool's slots takes each live
// record in turn, holds it by one extra count while its payload is emptied,
// then lets it go. Emptying a payload releases what it held, which may free
// records elsewhere in the pool, before or after the walk's place; a freed
// slot reads as a count of 0 and is skipped, and nothing allocates meanwhile,
// so no slot is reused behind the walk's back. A cycle is broken where the
// walk first meets it. Memory running out cannot leave the cycles behind.
ValueScope::~ValueScope() {
  using Record = ObjectRef::SharedRecord;
  if (spareHash.pool == pool_) {
    spareHash.made.reset();
    spareHash.pool = nullptr;
    spareHash.source = nullptr;
  }
  SlotPool& slots = pool_->records();
  slots.forEachSlot([](void* slot) {
    if (slotCount(slot) == 0) return;
    auto* record = static_cast<Record*>(slot);
    ++record->link.alive.count;
    record->object.clear();
    ObjectRef::release(record);
  });
  ValuePool::current() = pool_->enclosing();
  pool_->close();
}

// Records whose count reached zero wait in a queue to be destroyed. Destroying
// one releases the handles in its payload, which only appends more records to
// the queue; the outermost release drains it in a loop, so the depth of the C++
// stack stays constant however deep the Object tree is. The queue is linked
// through the records themselves, so queueing never allocates and cannot fail.
void ObjectRef::releaseLast(SharedRecord* record) noexcept {
  thread_local SharedRecord* queueHead = nullptr;
  thread_local SharedRecord* queueTail = nullptr;
  thread_local bool draining = false;
  constexpr std::uintptr_t kOnHeapBit = 1;
  static_assert(alignof(SharedRecord) > kOnHeapBit, "the bit is free in a record's address");

  // The count, 0 now, gives way to the link; the bit keeps where the record lives.
  record->link.nextDead = record->link.alive.onHeap != 0 ? kOnHeapBit : 0;

  if (queueTail == nullptr) {
    queueHead = record;
  } else {
    queueTail->link.nextDead |= reinterpret_cast<std::uintptr_t>(record);
  }
  queueTail = record;
  if (draining) return;

  draining = true;
  while (queueHead != nullptr) {
    SharedRecord* dead = queueHead;
    const std::uintptr_t link = dead->link.nextDead;
    queueHead = reinterpret_cast<SharedRecord*>(link & ~kOnHeapBit);
    if (queueHead == nullptr) queueTail = nullptr;
    destroyRecord(dead, (link & kOnHeapBit) != 0);
  }
  draining = false;
}

ObjectRef::ObjectRef(Object* adopted) {
  if (adopted == nullptr) return;
  // Owned from here on: if the record cannot be allocated, the Object is
  // destroyed before the failure propagates.
  std::unique_ptr<Object> owned(adopted);
  record_ = createRecord(std::move(*owned));
}

ObjectRef ObjectRef::make(Object value) {
  ObjectRef handle;
  handle.record_ = createRecord(std::move(value));
  return handle;
}

void ObjectRef::reset() {
  SharedRecord* previous = record_;
  record_ = nullptr;
  release(previous);
}

// ---------------------------------------------------------------------------
// TokenBox

TokenBox::TokenBox(const Token& token) {
  ValueAllocator<Token> allocator;
  Token* place = allocator.allocate(1);
  try {
    token_ = new (place) Token(token);
  } catch (...) {
    allocator.deallocate(place, 1);
    throw;
  }
}

TokenBox::TokenBox(Token&& token) {
  ValueAllocator<Token> allocator;
  Token* place = allocator.allocate(1);
  token_ = new (place) Token(std::move(token));  // moving a token cannot throw
}

TokenBox& TokenBox::operator=(const TokenBox& other) {
  if (this == &other) return *this;
  if (token_ == nullptr) {
    TokenBox copy(other);
    std::swap(token_, copy.token_);
  } else {
    *token_ = *other.token_;
  }
  return *this;
}

TokenBox& TokenBox::operator=(TokenBox&& other) noexcept {
  std::swap(token_, other.token_);
  return *this;
}

TokenBox::~TokenBox() {
  if (token_ == nullptr) return;
  token_->~Token();
  ValueAllocator<Token>().deallocate(token_, 1);
}

// ---------------------------------------------------------------------------
// Object

Object::Payload Object::emptyPayload(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::None:
      return std::monostate{};
    case ObjectKind::Scalar:
      return Text();
    case ObjectKind::Array:
      return ObjectArray();
    case ObjectKind::Hash:
      return ObjectHash();
    case ObjectKind::Token:
      return TokenBox(Token());
  }
  throwInvalidKind();
}

void Object::replacePayload(Payload&& payload) noexcept {
  Payload previous(std::move(payload_));
  payload_ = std::move(payload);
  // `previous` is destroyed here, after this Object is whole again.
}

Object::Object(ObjectKind kind) : payload_(emptyPayload(kind)) {}

Object::Object(const std::string& text) : payload_(std::in_place_type<Text>, text.data(), text.size()) {}

Object::Object(const Text& text) : payload_(text) {}

Object::Object(const char* text) : Object(std::string(text)) {}

Object::Object(const Token& token) : payload_(std::in_place_type<TokenBox>, token) {}

Object::Object(Token&& token) : payload_(std::in_place_type<TokenBox>, std::move(token)) {}

// One level: containers of handles copy the handles, which share their
// Objects.
Object::Payload Object::copyPayload(const Payload& source) {
  constexpr auto index = [](ObjectKind kind) { return static_cast<std::size_t>(kind); };
  switch (source.index()) {
    case index(ObjectKind::Scalar):
      return Payload(std::in_place_type<Text>, std::get<Text>(source));
    case index(ObjectKind::Array):
      return Payload(std::in_place_type<ObjectArray>, std::get<ObjectArray>(source));
    case index(ObjectKind::Hash):
      return Payload(std::in_place_type<ObjectHash>, std::get<ObjectHash>(source));
    case index(ObjectKind::Token):
      return Payload(std::in_place_type<TokenBox>, std::get<TokenBox>(source));
    case kBorrowedIndex:
      return Payload(std::get<BorrowedText>(source));
    case kDeferredIndex: {
      // Made in the source first (payloads are mutable), so that both share
      // its members.
      auto& deferred = const_cast<DeferredHash&>(std::get<DeferredHash>(source));
      return Payload(std::in_place_type<ObjectHash>, madeHash(deferred));
    }
    default:
      return Payload();
  }
}

Object::Object(const Object& other) : payload_(copyPayload(other.payload_)) {}

Object::Object(Object&& other) noexcept : payload_(std::move(other.payload_)) {
  other.payload_ = std::monostate{};
}

Object& Object::operator=(const Object& other) {
  if (this == &other) return *this;
  replacePayload(copyPayload(other.payload_));
  return *this;
}

bool Object::assignHashInPlace(const Object& source) {
  ObjectHash* target = std::get_if<ObjectHash>(&payload_);
  if (target == nullptr || source.kind() != ObjectKind::Hash) return false;
  return target->assignArrayForm(source.hash());
}

Object& Object::operator=(Object&& other) noexcept {
  if (this == &other) return *this;
  // Text into text (an expression's value replacing another): no Object can
  // live inside either.
  if (std::holds_alternative<Text>(payload_) && std::holds_alternative<Text>(other.payload_)) {
    std::get<Text>(payload_) = std::move(std::get<Text>(other.payload_));
    other.payload_ = std::monostate{};
    return *this;
  }
  // Take the source's payload out first: `other` may live inside this
  // Object's payload and is destroyed with it.
  Payload taken(std::move(other.payload_));
  other.payload_ = std::monostate{};
  replacePayload(std::move(taken));
  return *this;
}

Object& Object::operator=(const std::string& text) {
  if (std::holds_alternative<Text>(payload_)) {
    std::get<Text>(payload_).assign(text.data(), text.size());
  } else if (std::holds_alternative<std::monostate>(payload_)) {
    // Nothing to keep alive while the text is built (a fresh value, as a
    // call's result is). The text is made first: if that fails, the value
    // stays as it was.
    Text made(text.data(), text.size());
    payload_.emplace<Text>(std::move(made));
  } else {
    replacePayload(Payload(std::in_place_type<Text>, text.data(), text.size()));
  }
  return *this;
}

Object& Object::operator=(const Text& text) {
  if (std::holds_alternative<Text>(payload_)) {
    std::get<Text>(payload_) = text;
  } else {
    replacePayload(Payload(std::in_place_type<Text>, text));
  }
  return *this;
}

Object& Object::operator=(const char* text) {
  return *this = std::string(text);
}

Object& Object::operator=(const Token& token) {
  if (kind() == ObjectKind::Token) {
    std::get<TokenBox>(payload_).get() = token;
  } else {
    replacePayload(Payload(std::in_place_type<TokenBox>, token));
  }
  return *this;
}

void Object::reset(ObjectKind kind) {
  // An empty value (every parameter list starts as one) takes its new payload
  // in place: there is nothing to release first.
  if (this->kind() == ObjectKind::None) {
    switch (kind) {
      case ObjectKind::Array:
        payload_.emplace<ObjectArray>();
        return;
      case ObjectKind::Hash:
        payload_.emplace<ObjectHash>();
        return;
      default:
        break;
    }
  }
  // The old payload goes first, even when the kind is invalid.
  clear();
  replacePayload(emptyPayload(kind));
}

void Object::clear() {
  replacePayload(std::monostate{});
}

void Object::ownText() const {
  const BorrowedText borrowed = std::get<BorrowedText>(payload_);
  // Built first, then moved in (which cannot throw): running out of memory
  // leaves the borrowed text in place.
  Text own(borrowed.data, borrowed.size);
  payload_ = std::move(own);
}

Text& Object::scalar() {
  if (kind() != ObjectKind::Scalar) throw kivexception("Object is not a scalar");
  if (payload_.index() == kBorrowedIndex) ownText();
  return std::get<Text>(payload_);
}

const Text& Object::scalar() const {
  if (kind() != ObjectKind::Scalar) throw kivexception("Object is not a scalar");
  if (payload_.index() == kBorrowedIndex) ownText();
  return std::get<Text>(payload_);
}

void Object::wrongKind(const char* message) {
  throw kivexception(message);
}

thread_local uint32_t ValueWrites::count_ = 0;

ObjectHash& Object::madeHash(DeferredHash& deferred) {
  if (!deferred.made_) {
    if (spareHash.made && spareHash.source == deferred.source_ && spareHash.pool == ValuePool::current()) {
      // Taken out first: a remake that fails part way (memory) leaves a hash
      // that is no longer as made for any text, and it goes.
      ObjectRef spare = std::move(spareHash.made);
      if (deferred.source_->remake(*spare, deferred.text())) deferred.made_ = std::move(spare);
    }
    if (!deferred.made_) deferred.made_ = ObjectRef::make(deferred.source_->make(deferred.text()));
    deferred.madeAt_ = ValueWrites::count();
  }
  return deferred.made_->hash();
}

ObjectHash& Object::otherHash() const {
  if (payload_.index() == kDeferredIndex) return madeHash(std::get<DeferredHash>(payload_));
  throw kivexception("Object is not a hash");
}

namespace {

bool heldAlone(const Object& value, int levels) noexcept;

// Whether `inner`, a value held inside another, is held there alone, and so
// is everything inside it.
bool innerHeldAlone(const ObjectRef& inner, int levels) noexcept {
  if (!inner || inner.useCount() != 1) return false;
  const ObjectKind kind = inner->kind();
  return (kind != ObjectKind::Hash && kind != ObjectKind::Array) || heldAlone(*inner, levels);
}

// Whether every value inside `value` (a hash or an array) is held by its
// holder there alone, down to the scalars. A made hash is a few levels deep;
// deeper is not as made.
bool heldAlone(const Object& value, int levels) noexcept {
  if (levels == 0) return false;
  switch (value.kind()) {
    case ObjectKind::Hash:
      return value.hash().allOf(
          [levels](const ObjectHash::Entry& member) { return innerHeldAlone(member.second, levels - 1); });
    case ObjectKind::Array:
      for (const ObjectRef& element : value.array()) {
        if (!innerHeldAlone(element, levels - 1)) return false;
      }
      return true;
    default:
      return true;
  }
}

}  // namespace

void Object::foldDeferred() noexcept {
  auto* deferred = std::get_if<DeferredHash>(&payload_);
  if (deferred == nullptr || !deferred->made_ || deferred->made_.useCount() != 1) return;
  // Without a write since it was made, the hash is still what `make` gave:
  // only whether anything else holds its values is left to see.
  const Object& made = *deferred->made_;
  const uint32_t writes = ValueWrites::count();
  const bool asMade = writes == deferred->madeAt_ && writes != ValueWrites::kUncounted
                          ? heldAlone(made, 4)
                          : deferred->source_->unchanged(made, deferred->text());
  if (!asMade) return;
  ValuePool* pool = ValuePool::current();
  if (deferred->source_->remake != nullptr && pool != nullptr && deferred->made_.livesIn(pool)) {
    spareHash.made = std::move(deferred->made_);  // gives back the one kept before, if any
    spareHash.pool = pool;
    spareHash.source = deferred->source_;
  } else {
    deferred->made_.reset();
  }
}

void Object::borrowText(std::string_view text) noexcept {
  const BorrowedText borrowed{text.data(), text.size()};
  if (BorrowedText* held = std::get_if<BorrowedText>(&payload_)) {
    *held = borrowed;
  } else {
    replacePayload(Payload(borrowed));
  }
}

void Object::emptyText() noexcept {
  if (Text* held = std::get_if<Text>(&payload_)) {
    held->clear();
  } else {
    replacePayload(Payload(std::in_place_type<Text>));
  }
}

bool Object::hasKey(const std::string& key) const {
  return kind() == ObjectKind::Hash && hash().count(key) != 0;
}

}  // namespace KIV
