// Value objects: kinds, typed access, one-level copies, sharing through
// handles, in-place assignment and releasing whole trees.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "engine/values/object.h"

namespace KIV {
namespace {

// Each call makes a fresh record, so two calls with the same text share nothing, and the use
// counts checked below start from the one handle returned here.
ObjectRef scalarRef(const std::string& text) {
  return ObjectRef::make(Object(text));
}

// Keys come out in the hash's own iteration order, so comparing the result checks the order as
// well as the set of keys.
std::vector<std::string> keysOf(const Object& hash) {
  std::vector<std::string> keys;
  for (const auto& entry : hash.hash()) keys.push_back(entry.first);
  return keys;
}

// The parameter is a plain function pointer, so a lambda passed here must capture nothing. If the
// action returns normally, the placeholder text makes the caller's comparison fail readably; an
// exception of another type passes through to gtest.
std::string thrownMessage(void (*action)()) {
  try {
    action();
  } catch (const kivexception& error) {
    return error.what();
  }
  return "(nothing thrown)";
}

TEST(ObjectTest, KindConstructionGivesEmptyPayloads) {
  EXPECT_EQ(Object().kind(), ObjectKind::None);
  EXPECT_EQ(Object(ObjectKind::Scalar).scalar(), "");
  EXPECT_TRUE(Object(ObjectKind::Array).array().empty());
  EXPECT_TRUE(Object(ObjectKind::Hash).hash().empty());
  EXPECT_EQ(Object(ObjectKind::Token).token().text, "");
  EXPECT_EQ(Object("text").scalar(), "text");
  // The explicit length 3 keeps the zero byte and the "b" after it; built from the literal alone,
  // the string would end after "a".
  EXPECT_EQ(std::string(Object(std::string("a\0b", 3)).scalar()), std::string("a\0b", 3));

  // The last two initializers are column, then line: 3 is the column and 7 the line.
  const Token token{TokenType::Id, "name", 3, 7};
  const Object held(token);
  EXPECT_EQ(held.kind(), ObjectKind::Token);
  EXPECT_EQ(held.token().type, TokenType::Id);
  EXPECT_EQ(held.token().text, "name");
  EXPECT_EQ(held.token().column, 3);
  EXPECT_EQ(held.token().line, 7);
}

TEST(ObjectTest, InvalidKindCodes) {
  EXPECT_EQ(thrownMessage([] { Object(static_cast<ObjectKind>(5)); }), "Invalid object type");
  EXPECT_EQ(thrownMessage([] { Object(static_cast<ObjectKind>(-1)); }), "Invalid object type");

  // reset discards the old payload before it rejects the code.
  Object value("old");
  EXPECT_THROW(value.reset(static_cast<ObjectKind>(9)), kivexception);
  EXPECT_EQ(value.kind(), ObjectKind::None);
}

TEST(ObjectTest, WrongKindAccessorsRaiseExactMessages) {
  struct Case {
    ObjectKind kind;
    void (*access)(Object&);
    const char* message;
  };
  // The cast to const Object& picks the const overload of an accessor, so both overloads of each
  // accessor are covered and must give the same message.
  const Case cases[] = {
      {ObjectKind::Array, [](Object& o) { o.scalar(); }, "Object is not a scalar"},
      {ObjectKind::Scalar, [](Object& o) { o.array(); }, "Object is not a array"},
      {ObjectKind::Array, [](Object& o) { o.hash(); }, "Object is not a hash"},
      {ObjectKind::Hash, [](Object& o) { o.token(); }, "Object is not a token"},
      {ObjectKind::None, [](Object& o) { static_cast<const Object&>(o).scalar(); }, "Object is not a scalar"},
      {ObjectKind::Token, [](Object& o) { static_cast<const Object&>(o).array(); }, "Object is not a array"},
      {ObjectKind::Scalar, [](Object& o) { static_cast<const Object&>(o).hash(); }, "Object is not a hash"},
      {ObjectKind::Scalar, [](Object& o) { static_cast<const Object&>(o).token(); }, "Object is not a token"},
  };
  for (const Case& c : cases) {
    Object value(c.kind);
    try {
      c.access(value);
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      // The handler above catches by the standard base class, which shows that callers can do so
      // too; the cast then confirms that the object thrown really is a kivexception.
      EXPECT_NE(dynamic_cast<const kivexception*>(&error), nullptr);
    }
    EXPECT_EQ(value.kind(), c.kind) << "a failed access changed the Object";
  }
}

TEST(ObjectTest, HasKeyOnlyOnHashes) {
  Object hash(ObjectKind::Hash);
  hash.hash()["k"] = scalarRef("v");
  EXPECT_TRUE(hash.hasKey("k"));
  EXPECT_FALSE(hash.hasKey("K"));
  // On any other kind the answer is false and not an exception, unlike hash(), which throws there.
  EXPECT_FALSE(Object(ObjectKind::Array).hasKey("k"));
  EXPECT_FALSE(Object("k").hasKey("k"));
  EXPECT_FALSE(Object().hasKey(""));
}

TEST(ObjectTest, CopyOfArraySharesElementsNotTheContainer) {
  Object source(ObjectKind::Array);
  source.array().push_back(ObjectRef::make(Object(ObjectKind::Hash)));
  source.array().push_back(ObjectRef::make(Object(ObjectKind::Hash)));
  source.array().push_back(ObjectRef());  // an empty element stays empty

  Object copy(source);
  ASSERT_EQ(copy.array().size(), 3u);
  EXPECT_TRUE(copy.array()[0].sameAs(source.array()[0]));
  // One count is the source's slot and the other the copy's: copying added a handle and did not
  // clone the inner hash.
  EXPECT_EQ(source.array()[0].useCount(), 2);
  EXPECT_FALSE(copy.array()[2]);

  // The write goes through the copy's slot into the shared record, so the source sees it. The
  // push_back further down changes only the copy's own container, which grows to four elements
  // while the source stays at three.
  copy.array()[0]->hash()["added"] = scalarRef("x");
  EXPECT_TRUE(source.array()[0]->hasKey("added"));

  copy.array().push_back(scalarRef("third"));
  EXPECT_EQ(source.array().size(), 3u);
}

TEST(ObjectTest, HashKeysSortAsUnsignedBytes) {
  Object source(ObjectKind::Hash);
  // As a signed char, 0xE9 is negative and would sort before "B"; as an unsigned byte it is 233
  // and comes last. The keys are inserted out of order, so insertion order cannot pass for
  // sorting.
  for (const char* key : {"\xE9t\xE9", "z", "ab", "a", "B"}) source.hash()[key] = scalarRef(key);
  const std::vector<std::string> expected = {"B", "a", "ab", "z", "\xE9t\xE9"};
  EXPECT_EQ(keysOf(source), expected);

  Object copy(source);
  EXPECT_EQ(keysOf(copy), expected);
  EXPECT_TRUE(copy.hash()["z"].sameAs(source.hash()["z"]));
}

// Short keys are compared as two words: every length a short key has must
// find its own member and no other, also beside keys that share a prefix.
TEST(ObjectTest, KeysOfEveryLengthFindTheirOwnMember) {
  Object holder(ObjectKind::Hash);
  std::vector<std::string> keys;
  for (std::size_t length = 0; length <= 15; ++length) {  // sixteen: searched in order
    std::string key;
    // Even positions hold letters and odd ones bytes above 0x7F, so length 3 gives 'a', 0xA1, 'c'.
    // Each key is a prefix of all longer ones, and length 0 gives the empty key.
    for (std::size_t i = 0; i < length; ++i) key += static_cast<char>(i % 2 == 0 ? 'a' + i : 0xA0 + i);
    keys.push_back(key);
    holder.hash()[key] = scalarRef(std::to_string(length));
  }
  for (std::size_t length = 0; length < keys.size(); ++length) {
    // The lookup uses a separate string with equal bytes, after all sixteen keys are in place, so
    // neighbours added later must not disturb it.
    const auto found = holder.hash().find(std::string(keys[length]));
    ASSERT_NE(found, holder.hash().end()) << length;
    EXPECT_EQ(found->second->text(), std::to_string(length));
  }
  EXPECT_EQ(holder.hash().find(keys[5] + "x"), holder.hash().end());
  // This nine-byte key equals keys[9] in its first eight bytes and differs only in the last, 'Z'
  // against 'i'. A comparison that stopped after eight bytes would wrongly find a member.
  EXPECT_EQ(holder.hash().find(keys[9].substr(0, 8) + "Z"), holder.hash().end());
}

TEST(ObjectTest, TextAndTokenAssignment) {
  ObjectRef handle = ObjectRef::make(Object(ObjectKind::Array));
  // A second handle to the same record. Assigning through *handle must change that record in
  // place, even when its kind changes, or this handle would go on showing the old array.
  ObjectRef other = handle;
  handle->array().push_back(scalarRef("e"));
  *handle = "x";
  EXPECT_EQ(other->kind(), ObjectKind::Scalar);
  EXPECT_EQ(other->scalar(), "x");

  KIV::Text* text = &handle->scalar();
  *handle = std::string("y");
  EXPECT_EQ(&handle->scalar(), text) << "a scalar keeps its own text";
  EXPECT_EQ(other->scalar(), "y");

  *handle = Token{TokenType::Integer, "42", 1, 2};
  EXPECT_EQ(other->token().text, "42");
  *handle = Token{TokenType::String, "s", 5, 6};
  EXPECT_EQ(other->token().type, TokenType::String);
  EXPECT_EQ(other->token().line, 6);
}

TEST(ObjectTest, AssignmentFromOwnContents) {
  // The text of an element held only by this array becomes the array's text.
  Object array(ObjectKind::Array);
  array.array().push_back(scalarRef("inner"));
  // The right side refers to text inside the payload being replaced, so the assignment must secure
  // that text before it releases the array.
  array = array.array()[0]->scalar();
  EXPECT_EQ(array.scalar(), "inner");

  // Assigning an element held nowhere else: one-level copy of the element.
  ObjectRef leaf = scalarRef("leaf");
  Object outer(ObjectKind::Array);
  {
    Object element(ObjectKind::Array);
    element.array().push_back(leaf);
    outer.array().push_back(ObjectRef::make(std::move(element)));
  }
  ASSERT_EQ(outer.array()[0].useCount(), 1);
  // The count of leaf goes from 2 to 3 when the copy takes its handle, then back to 2 when the old
  // element dies. Releasing first would destroy the element before it could be copied.
  outer = *outer.array()[0];
  ASSERT_EQ(outer.kind(), ObjectKind::Array);
  ASSERT_EQ(outer.array().size(), 1u);
  EXPECT_TRUE(outer.array()[0].sameAs(leaf));
  EXPECT_EQ(leaf.useCount(), 2) << "the old element is released, its contents kept by the copy";

  // The same through a move.
  Object holder(ObjectKind::Hash);
  holder.hash()["k"] = scalarRef("moved");
  holder = std::move(*holder.hash()["k"]);
  EXPECT_EQ(holder.scalar(), "moved");
}

TEST(ObjectTest, SelfAssignmentChangesNothing) {
  ObjectRef element = scalarRef("e");
  Object array(ObjectKind::Array);
  array.array().push_back(element);
  Object& alias = array;
  // An assignment that emptied the target before copying would lose the element here.
  array = alias;
  ASSERT_EQ(array.array().size(), 1u);
  EXPECT_EQ(element.useCount(), 2);

  ObjectRef handle = element;
  ObjectRef& sameHandle = handle;
  handle = sameHandle;
  EXPECT_EQ(element.useCount(), 3);
  ObjectRef another = element;
  // Count at this point: element, the array's slot, handle and another make 4. Replacing a handle
  // with one to the same record must leave that total unchanged.
  handle = another;  // another handle of the same record
  EXPECT_EQ(element.useCount(), 4);
  // A self-move must not empty the handle, although a move to a different handle does empty its
  // source.
  handle = std::move(sameHandle);
  EXPECT_TRUE(handle.sameAs(element));
  EXPECT_EQ(element.useCount(), 4);
}

TEST(ObjectTest, ResetAndClearReleaseThePayload) {
  ObjectRef sharedElement = scalarRef("kept");
  ObjectRef watched = scalarRef("watched");
  Object array(ObjectKind::Array);
  array.array().push_back(sharedElement);
  {
    Object owner(ObjectKind::Array);  // held only by the array: destroyed on reset
    owner.array().push_back(watched);
    array.array().push_back(ObjectRef::make(std::move(owner)));
  }
  array.array().push_back(scalarRef("x"));
  EXPECT_EQ(watched.useCount(), 2);

  // Resetting to the kind it already has still drops the contents. Destroying the inner array
  // takes watched from 2 to 1.
  array.reset(ObjectKind::Array);
  EXPECT_TRUE(array.array().empty());
  EXPECT_EQ(sharedElement.useCount(), 1);
  EXPECT_EQ(watched.useCount(), 1) << "the element held nowhere else was destroyed";

  array.array().push_back(sharedElement);
  array.clear();
  EXPECT_EQ(array.kind(), ObjectKind::None);
  EXPECT_EQ(sharedElement.useCount(), 1);
}

TEST(ObjectRefTest, HandlesShareOneObject) {
  ObjectRef empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.get(), nullptr);
  EXPECT_EQ(empty.useCount(), 0);
  EXPECT_FALSE(ObjectRef(nullptr));

  // The handle takes ownership of the raw pointer and starts the count at 1, so the caller must
  // not delete it.
  ObjectRef first(new Object("adopted"));
  EXPECT_EQ(first.useCount(), 1);
  ObjectRef second = first;
  EXPECT_TRUE(second.sameAs(first));
  EXPECT_EQ(first.useCount(), 2);
  second->scalar() += "!";
  EXPECT_EQ(first->scalar(), "adopted!");

  ObjectRef third = std::move(second);
  EXPECT_FALSE(second);
  // The move hands the reference over: first and third hold the record, and second no longer
  // counts.
  EXPECT_EQ(first.useCount(), 2);
  third.reset();
  EXPECT_FALSE(third);
  EXPECT_EQ(first.useCount(), 1);

  second = empty;
  EXPECT_FALSE(second);
}

TEST(ObjectRefTest, ReleasingAHashFreesOnlyUnsharedValues) {
  ObjectRef sharedArray = ObjectRef::make(Object(ObjectKind::Array));
  ObjectRef sharedLeaf = scalarRef("shared leaf");
  ObjectRef privateLeaf = scalarRef("private leaf");
  sharedArray->array().push_back(sharedLeaf);
  ObjectRef hash = ObjectRef::make(Object(ObjectKind::Hash));
  hash->hash()["shared"] = sharedArray;
  {
    Object privateArray(ObjectKind::Array);
    privateArray.array().push_back(privateLeaf);
    hash->hash()["private"] = ObjectRef::make(std::move(privateArray));
  }

  // This drops the only handle to the hash. sharedArray outlives it through its own handle, so the
  // count of sharedLeaf stays at 2, while the private array goes and gives back its hold on
  // privateLeaf.
  hash.reset();
  EXPECT_EQ(sharedArray.useCount(), 1);
  ASSERT_EQ(sharedArray->array().size(), 1u);
  EXPECT_EQ(sharedLeaf.useCount(), 2) << "the surviving array keeps its element";
  EXPECT_EQ(privateLeaf.useCount(), 1) << "the private array was destroyed";
}

TEST(ObjectRefTest, ReplacingTheHandleThatHoldsItsOwnContainer) {
  // The slot being assigned lives in the only Object its old record holds:
  // releasing the old record destroys the slot, which must already hold the
  // new value by then.
  ObjectRef leaf = scalarRef("leaf");
  ObjectRef top = ObjectRef::make(Object(ObjectKind::Array));
  top->array().push_back(leaf);
  top = top->array()[0];
  EXPECT_TRUE(top.sameAs(leaf));
  // The count rises to 3 while top takes its new value, then falls to 2 when the old array and its
  // slot are destroyed.
  EXPECT_EQ(leaf.useCount(), 2);
}

// Releasing must not recurse as deep as the Object tree: a template can build
// an array nested as deep as it likes. The release runs on a thread with a
// 1 MB stack, which a recursive release of this tree would overflow.
constexpr int kDepth = 100000;

// Builds from the innermost array outwards in a loop, so construction needs no deep stack either.
// Depth 3 gives [sibling, [sibling, []]]. Moving top keeps one handle per level, so releasing the
// outermost array frees the whole chain.
ObjectRef nestedArrays(int depth) {
  ObjectRef top = ObjectRef::make(Object(ObjectKind::Array));
  for (int level = 1; level < depth; ++level) {
    ObjectRef outer = ObjectRef::make(Object(ObjectKind::Array));
    outer->array().push_back(scalarRef("sibling"));
    outer->array().push_back(std::move(top));
    top = std::move(outer);
  }
  return top;
}

// Same shape with one member per level, which takes the release through hash values instead of
// array elements.
ObjectRef nestedHashes(int depth) {
  ObjectRef top = ObjectRef::make(Object(ObjectKind::Hash));
  for (int level = 1; level < depth; ++level) {
    ObjectRef outer = ObjectRef::make(Object(ObjectKind::Hash));
    outer->hash()["k"] = std::move(top);
    top = std::move(outer);
  }
  return top;
}

struct DeepRelease {
  ObjectRef arrays = nestedArrays(kDepth);
  ObjectRef hashes = nestedHashes(kDepth);
  // Held directly as an Object and not through a handle, so its tree is released by clear() on a
  // plain value.
  Object stackOwner{ObjectKind::Array};
  bool done = false;
};

void* releaseDeepTrees(void* argument) {
  auto* work = static_cast<DeepRelease*>(argument);
  work->arrays.reset();
  // The outermost hash survives this call because the handle still holds it; only its contents are
  // released. The reset that follows has just an empty record left to free.
  work->hashes->clear();
  work->hashes.reset();
  work->stackOwner.clear();
  work->done = true;
  return nullptr;
}

TEST(ObjectRefTest, DeepTreesReleaseOnASmallStack) {
  DeepRelease work;
  work.stackOwner.array().push_back(nestedArrays(kDepth));

  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  // The size must be set before the thread is created, since the attributes are read at creation.
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1024 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, releaseDeepTrees, &work), 0);
  // Joining makes the thread's writes to work visible here and keeps work alive until the thread
  // has finished with it.
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  EXPECT_TRUE(work.done);
  EXPECT_FALSE(work.arrays);
  EXPECT_EQ(work.stackOwner.kind(), ObjectKind::None);
}

}  // namespace
}  // namespace KIV
