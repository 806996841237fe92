#include "engine/values/object.h"

#include <memory>
#include <utility>
#include <vector>

namespace KIV {

namespace {

bool isValidKind(ObjectKind kind) {
  const int32_t code = static_cast<int32_t>(kind);
  return code >= static_cast<int32_t>(ObjectKind::None) && code <= static_cast<int32_t>(ObjectKind::Token);
}

[[noreturn]] void throwInvalidKind() {
  throw kivexception("Invalid object type");
}

}  // namespace

// ---------------------------------------------------------------------------
// ObjectRef

namespace {

// While a ValueScope is open, every record this thread creates goes on one
// list, newest first, so the scope can reclaim values that only cycles keep
// alive. Records made outside any scope stay off the list, where a leak
// checker still sees them.
struct LiveList {
  ObjectRef::SharedRecord* head = nullptr;
  uint64_t nextSerial = 0;
  int openScopes = 0;
};

LiveList& liveRecords() {
  thread_local LiveList list;
  return list;
}

}  // namespace

struct ObjectRef::SharedRecord {
  explicit SharedRecord(Object&& value) : object(std::move(value)) {
    LiveList& live = liveRecords();
    if (live.openScopes == 0) return;
    listed = true;
    serial = live.nextSerial++;
    nextLive = live.head;
    if (nextLive != nullptr) nextLive->previousLive = this;
    live.head = this;
  }
  ~SharedRecord() {
    if (!listed) return;
    LiveList& live = liveRecords();
    if (previousLive != nullptr) {
      previousLive->nextLive = nextLive;
    } else {
      live.head = nextLive;
    }
    if (nextLive != nullptr) nextLive->previousLive = previousLive;
  }
  SharedRecord(const SharedRecord&) = delete;
  SharedRecord& operator=(const SharedRecord&) = delete;

  int32_t count = 1;
  Object object;
  // Link in the queue of records waiting to be destroyed; used only once
  // `count` has reached zero.
  SharedRecord* nextDead = nullptr;
  // The live list, newest first, and the record's place in creation order.
  SharedRecord* previousLive = nullptr;
  SharedRecord* nextLive = nullptr;
  uint64_t serial = 0;
  bool listed = false;
};

// ---------------------------------------------------------------------------
// ValueScope

ValueScope::ValueScope() : firstSerial_(liveRecords().nextSerial) {
  ++liveRecords().openScopes;
}

// Values still alive here were created inside the scope and, by the scope's
// contract, are held by nothing outside it: only cycles (a hash holding a copy
// of itself, say) keep them. Every one is kept alive by one extra count while
// all their payloads are emptied, which breaks the cycles; dropping the extra
// counts then frees them all.
ValueScope::~ValueScope() {
  // Nothing here allocates, so memory running out cannot leave the cycles
  // behind: the walks follow the live list itself. The survivors are its
  // newest records, and the list keeps its order while they are emptied,
  // as none of them can be destroyed before its extra count is dropped.
  const auto survives = [this](const ObjectRef::SharedRecord* record) {
    return record != nullptr && record->serial >= firstSerial_;
  };
  ObjectRef::SharedRecord* const newest = liveRecords().head;
  for (ObjectRef::SharedRecord* record = newest; survives(record); record = record->nextLive) ++record->count;
  for (ObjectRef::SharedRecord* record = newest; survives(record); record = record->nextLive) {
    record->object.clear();
  }
  for (ObjectRef::SharedRecord* record = newest; survives(record);) {
    ObjectRef::SharedRecord* const next = record->nextLive;
    ObjectRef::release(record);
    record = next;
  }
  --liveRecords().openScopes;
}

// Records whose count reached zero wait in a queue to be destroyed. Destroying
// one releases the handles in its payload, which only appends more records to
// the queue; the outermost release drains it in a loop, so the depth of the C++
// stack stays constant however deep the Object tree is. The queue is linked
// through the records themselves, so queueing never allocates and cannot fail.
void ObjectRef::release(SharedRecord* record) noexcept {
  thread_local SharedRecord* queueHead = nullptr;
  thread_local SharedRecord* queueTail = nullptr;
  thread_local bool draining = false;

  if (record == nullptr || --record->count > 0) return;

  if (queueTail == nullptr) {
    queueHead = record;
  } else {
    queueTail->nextDead = record;
  }
  queueTail = record;
  if (draining) return;

  draining = true;
  while (queueHead != nullptr) {
    SharedRecord* dead = queueHead;
    queueHead = dead->nextDead;
    if (queueHead == nullptr) queueTail = nullptr;
    delete dead;
  }
  draining = false;
}

ObjectRef::ObjectRef(Object* adopted) {
  if (adopted == nullptr) return;
  // Owned from here on: if the record cannot be allocated, the Object is
  // destroyed before the failure propagates.
  std::unique_ptr<Object> owned(adopted);
  record_ = new SharedRecord(std::move(*owned));
}

ObjectRef::ObjectRef(const ObjectRef& other) : record_(other.record_) {
  if (record_ != nullptr) ++record_->count;
}

ObjectRef::ObjectRef(ObjectRef&& other) noexcept : record_(other.record_) {
  other.record_ = nullptr;
}

// Both assignments store the new record before releasing the old one: the
// release may destroy the Object that holds this very handle (or `other`).
ObjectRef& ObjectRef::operator=(const ObjectRef& other) {
  if (record_ == other.record_) return *this;
  SharedRecord* incoming = other.record_;
  if (incoming != nullptr) ++incoming->count;
  SharedRecord* previous = record_;
  record_ = incoming;
  release(previous);
  return *this;
}

ObjectRef& ObjectRef::operator=(ObjectRef&& other) noexcept {
  if (this == &other) return *this;
  SharedRecord* previous = record_;
  record_ = other.record_;
  other.record_ = nullptr;
  release(previous);
  return *this;
}

ObjectRef::~ObjectRef() {
  release(record_);
}

ObjectRef ObjectRef::make(Object value) {
  ObjectRef handle;
  handle.record_ = new SharedRecord(std::move(value));
  return handle;
}

Object* ObjectRef::get() const {
  return record_ == nullptr ? nullptr : &record_->object;
}

int32_t ObjectRef::useCount() const {
  return record_ == nullptr ? 0 : record_->count;
}

void ObjectRef::reset() {
  SharedRecord* previous = record_;
  record_ = nullptr;
  release(previous);
}

// ---------------------------------------------------------------------------
// Object

Object::Payload Object::emptyPayload(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::None:
      return std::monostate{};
    case ObjectKind::Scalar:
      return std::string();
    case ObjectKind::Array:
      return ObjectArray();
    case ObjectKind::Hash:
      return ObjectHash();
    case ObjectKind::Token:
      return Token();
  }
  throwInvalidKind();
}

void Object::replacePayload(ObjectKind kind, Payload&& payload) noexcept {
  Payload previous(std::move(payload_));
  payload_ = std::move(payload);
  kind_ = kind;
  // `previous` is destroyed here, after this Object is whole again.
}

Object::Object(ObjectKind kind) : kind_(kind), payload_(emptyPayload(kind)) {}

Object::Object(const std::string& text) : kind_(ObjectKind::Scalar), payload_(text) {}

Object::Object(const char* text) : Object(std::string(text)) {}

Object::Object(const Token& token) : kind_(ObjectKind::Token), payload_(token) {}

// The variant copies one level: containers of handles copy the handles, which
// share their Objects.
Object::Object(const Object& other) : kind_(other.kind_), payload_(other.payload_) {
  if (!isValidKind(kind_)) throwInvalidKind();
}

Object::Object(Object&& other) noexcept : kind_(other.kind_), payload_(std::move(other.payload_)) {
  other.payload_ = std::monostate{};
  other.kind_ = ObjectKind::None;
}

Object& Object::operator=(const Object& other) {
  if (this == &other) return *this;
  if (!isValidKind(other.kind_)) throwInvalidKind();
  replacePayload(other.kind_, Payload(other.payload_));
  return *this;
}

Object& Object::operator=(Object&& other) noexcept {
  if (this == &other) return *this;
  // Take the source's payload out first: `other` may live inside this
  // Object's payload and is destroyed with it.
  const ObjectKind kind = other.kind_;
  Payload taken(std::move(other.payload_));
  other.payload_ = std::monostate{};
  other.kind_ = ObjectKind::None;
  replacePayload(kind, std::move(taken));
  return *this;
}

Object& Object::operator=(const std::string& text) {
  if (kind_ == ObjectKind::Scalar) {
    std::get<std::string>(payload_) = text;
  } else {
    replacePayload(ObjectKind::Scalar, Payload(std::in_place_type<std::string>, text));
  }
  return *this;
}

Object& Object::operator=(const char* text) {
  return *this = std::string(text);
}

Object& Object::operator=(const Token& token) {
  if (kind_ == ObjectKind::Token) {
    std::get<Token>(payload_) = token;
  } else {
    replacePayload(ObjectKind::Token, Payload(std::in_place_type<Token>, token));
  }
  return *this;
}

Object::~Object() = default;

void Object::reset(ObjectKind kind) {
  // The old payload goes first, even when the kind is invalid.
  clear();
  replacePayload(kind, emptyPayload(kind));
}

void Object::clear() {
  replacePayload(ObjectKind::None, std::monostate{});
}

std::string& Object::scalar() {
  if (kind_ != ObjectKind::Scalar) throw kivexception("Object is not a scalar");
  return std::get<std::string>(payload_);
}

const std::string& Object::scalar() const {
  if (kind_ != ObjectKind::Scalar) throw kivexception("Object is not a scalar");
  return std::get<std::string>(payload_);
}

ObjectArray& Object::array() {
  if (kind_ != ObjectKind::Array) throw kivexception("Object is not a array");
  return std::get<ObjectArray>(payload_);
}

const ObjectArray& Object::array() const {
  if (kind_ != ObjectKind::Array) throw kivexception("Object is not a array");
  return std::get<ObjectArray>(payload_);
}

ObjectHash& Object::hash() {
  if (kind_ != ObjectKind::Hash) throw kivexception("Object is not a hash");
  return std::get<ObjectHash>(payload_);
}

const ObjectHash& Object::hash() const {
  if (kind_ != ObjectKind::Hash) throw kivexception("Object is not a hash");
  return std::get<ObjectHash>(payload_);
}

Token& Object::token() {
  if (kind_ != ObjectKind::Token) throw kivexception("Object is not a token");
  return std::get<Token>(payload_);
}

const Token& Object::token() const {
  if (kind_ != ObjectKind::Token) throw kivexception("Object is not a token");
  return std::get<Token>(payload_);
}

bool Object::hasKey(const std::string& key) const {
  return kind_ == ObjectKind::Hash && std::get<ObjectHash>(payload_).count(key) != 0;
}

}  // namespace KIV
