// The symbol table: predefined variables and the whole-name operations, with
// the sharing between tables and handles that the interpreter relies on.
#include <gtest/gtest.h>

#include <string>

#include "engine/values/symbols.h"

namespace KIV {
namespace {

// Exercises the symbol table directly, through names and through its root hash. Operations that
// report a result return true on failure, so a successful call is checked with EXPECT_FALSE;
// textOf and entry wrap the two lookups that way and hand back the text or the handle. Many tests
// keep an ObjectRef from before an operation and look through it afterwards, which shows whether
// the table changed the shared object or swapped in another one.
std::string textOf(Symbols& table, const std::string& name) {
  std::string out;
  EXPECT_FALSE(table.getText(name, out)) << name;
  return out;
}

// Returns the handle held by the table, not a copy of the value, so callers can compare identity
// with sameAs or watch later changes through it.
ObjectRef entry(Symbols& table, const std::string& name) {
  ObjectRef found;
  EXPECT_FALSE(table.lookup(name, found)) << name;
  return found;
}

TEST(SymbolsTest, PredefinedVariables) {
  Symbols table;
  // DORVIL_VERSION is the build's project version: what a template reads is
  // what the library is installed as.
  EXPECT_EQ(textOf(table, "template_version"), DORVIL_VERSION);
  EXPECT_EQ(textOf(table, "template_library"), "LibKIV");
  EXPECT_EQ(textOf(table, "template_fullname"), "LibKIV Template Processor Version " DORVIL_VERSION);
  EXPECT_EQ(textOf(table, "VERSION"), DORVIL_VERSION);
  EXPECT_EQ(textOf(table, "HNZ"), "LibKIV Template Processor Version " DORVIL_VERSION);
  EXPECT_FALSE(textOf(table, "template_author").empty());
  const std::string copyright = textOf(table, "template_copyright");
  EXPECT_FALSE(copyright.empty());
  EXPECT_EQ(copyright.find('\n'), std::string::npos) << "a one-line notice";
  EXPECT_NE(textOf(table, "template_license").find('\n'), std::string::npos) << "a notice of several lines";
  // The eight names are the ones read above; a new predefined variable has to raise this count.
  EXPECT_EQ(table.root().hash().size(), 8u);

  // Ordinary, separate entries.
  EXPECT_FALSE(table.set("template_version", "2"));
  // Writing template_version must not reach VERSION, although both start with the same text.
  EXPECT_EQ(textOf(table, "VERSION"), DORVIL_VERSION);
  // Pushing onto a scalar turns it into an array, and an array reads as the placeholder [ARRAY].
  EXPECT_FALSE(table.push("HNZ", Object("x")));
  EXPECT_EQ(textOf(table, "HNZ"), "[ARRAY]");

  // Passing false leaves out the predefined variables, but the root is still a hash, ready for
  // names.
  Symbols bare(false);
  EXPECT_EQ(bare.root().kind(), ObjectKind::Hash);
  EXPECT_TRUE(bare.root().hash().empty());
}

TEST(SymbolsTest, GetTextByKind) {
  Symbols table(false);
  // Values go straight into the root hash because set only takes text here, and the test needs
  // kinds such as None and Token.
  ObjectHash& root = table.root().hash();
  root["scalar"] = ObjectRef::make(Object("text"));
  root["array"] = ObjectRef::make(Object(ObjectKind::Array));
  root["hash"] = ObjectRef::make(Object(ObjectKind::Hash));
  root["none"] = ObjectRef::make(Object());
  root["token"] = ObjectRef::make(Object(Token{TokenType::Id, "tok", 1, 1}));

  struct Case {
    const char* name;
    bool failed;
    const char* text;
  };
  const Case cases[] = {
      {"scalar", false, "text"},   {"${scalar}", false, "text"},
      {"array", false, "[ARRAY]"}, {"hash", false, "[HASH]"},
      {"none", false, "[ERROR]"},  {"token", true, ""},
      {"missing", true, ""},       {"", true, ""},
  };
  for (const Case& c : cases) {
    // The stale text proves that a failed lookup clears the output instead of leaving the caller's
    // old value. None is not a failure: it succeeds with [ERROR], while a token fails with empty
    // text.
    std::string out = "stale";
    EXPECT_EQ(table.getText(c.name, out), c.failed) << c.name;
    EXPECT_EQ(out, c.text) << c.name;
  }
}

TEST(SymbolsTest, SetChangesTheSharedObjectInPlace) {
  Symbols table;
  ObjectRef shared = ObjectRef::make(Object(ObjectKind::Hash));
  table.root().hash()["x"] = shared;
  ObjectRef list = ObjectRef::make(Object(ObjectKind::Array));
  // The same object is now reachable as x and as list[0], so a change made in place must show
  // under both names.
  list->array().push_back(shared);
  table.root().hash()["list"] = list;

  // The object changes kind from hash to scalar behind the existing handle. Replacing the handle
  // stored under x would leave list[0] as a hash.
  EXPECT_FALSE(table.set("x", "a"));
  EXPECT_EQ(list->array()[0]->kind(), ObjectKind::Scalar);
  EXPECT_EQ(list->array()[0]->scalar(), "a");
  EXPECT_EQ(textOf(table, "list[0]"), "a");

  EXPECT_FALSE(table.set("created", "new"));
  EXPECT_EQ(textOf(table, "created"), "new");
  // The trailing dot makes the name malformed, and the failed set must leave x as it was.
  EXPECT_TRUE(table.set("x.", "fails"));
  EXPECT_EQ(textOf(table, "x"), "a");

  // A value's own text given back to it.
  ObjectRef x = entry(table, "x");
  EXPECT_FALSE(table.set("x", std::string(x->scalar())));
  EXPECT_EQ(textOf(table, "x"), "a");
}

TEST(SymbolsTest, PushAppendsOneLevelCopies) {
  Symbols table;
  EXPECT_FALSE(table.set("s", "abc"));
  // The old text abc is dropped, not kept as the first element, so the array starts with item
  // alone.
  EXPECT_FALSE(table.push("s", Object("item")));
  ObjectRef s = entry(table, "s");
  ASSERT_EQ(s->kind(), ObjectKind::Array);
  ASSERT_EQ(s->array().size(), 1u);
  EXPECT_EQ(s->array()[0]->scalar(), "item");

  // An array value becomes one new element sharing the value's elements.
  Object value(ObjectKind::Array);
  value.array().push_back(ObjectRef::make(Object("e1")));
  value.array().push_back(ObjectRef::make(Object("e2")));
  EXPECT_FALSE(table.push("s", value));
  ASSERT_EQ(s->array().size(), 2u);
  // This refers to the object behind the second handle, so it can be compared with value by
  // address and inspected again after value grows.
  const Object& pushed = *s->array()[1];
  ASSERT_EQ(pushed.kind(), ObjectKind::Array);
  EXPECT_NE(&pushed, &value);
  EXPECT_TRUE(pushed.array()[0].sameAs(value.array()[0]));
  // The pushed array has its own list of handles, so it stays at two elements while value grows to
  // three; only the elements themselves are shared.
  value.array().push_back(ObjectRef::make(Object("e3")));
  EXPECT_EQ(pushed.array().size(), 2u);

  // Missing steps of the path are created: fresh becomes an array, its slot 2 becomes an array as
  // well, and x lands at index 0 of that.
  EXPECT_FALSE(table.push("fresh[2]", Object("x")));
  EXPECT_EQ(textOf(table, "fresh[2][0]"), "x");
  EXPECT_TRUE(table.push("", Object("x")));
}

TEST(SymbolsTest, PushOfAValueOntoItself) {
  // The copy is taken before the target turns into an array, so pushing a
  // variable onto itself keeps its old value as the element.
  Symbols table;
  EXPECT_FALSE(table.set("v", "old"));
  ObjectRef v = entry(table, "v");
  EXPECT_FALSE(table.push("v", *v));
  ASSERT_EQ(v->kind(), ObjectKind::Array);
  EXPECT_EQ(textOf(table, "v[0]"), "old");

  // At this point v is an array holding old. The push appends a copy of that one-element array,
  // giving two elements, the second of size 1; without the early copy the array would contain
  // itself.
  EXPECT_FALSE(table.push("v", *v));
  ASSERT_EQ(v->array().size(), 2u);
  EXPECT_EQ(v->array()[1]->array().size(), 1u) << "a copy of the array as it was";
}

TEST(SymbolsTest, IsEmpty) {
  Symbols table(false);
  ObjectHash& root = table.root().hash();
  root["emptyText"] = ObjectRef::make(Object(""));
  root["zero"] = ObjectRef::make(Object("0"));
  root["emptyArray"] = ObjectRef::make(Object(ObjectKind::Array));
  root["emptyHash"] = ObjectRef::make(Object(ObjectKind::Hash));
  root["none"] = ObjectRef::make(Object());
  root["token"] = ObjectRef::make(Object(Token{TokenType::Id, "t", 1, 1}));
  ObjectRef full = ObjectRef::make(Object(ObjectKind::Array));
  // A null handle still occupies a slot, so this array has size 1 and does not count as empty.
  full->array().push_back(ObjectRef());
  root["fullArray"] = full;

  const std::pair<const char*, bool> cases[] = {
      {"emptyText", true}, {"zero", false},   {"emptyArray", true}, {"emptyHash", false},
      {"none", true},      {"token", true},   {"fullArray", false}, {"missing", false},
      {"zero.x", false},   {"${none}", true},
  };
  // A name that cannot be resolved, such as missing or zero.x, answers false, so false does not
  // prove that a value exists. An empty hash is also not empty in this sense, unlike an empty
  // array.
  for (const auto& c : cases) EXPECT_EQ(table.isEmpty(c.first), c.second) << c.first;
}

TEST(SymbolsTest, UnsetEmptiesButKeepsTheName) {
  Symbols table;
  // Unsetting an unknown name succeeds and creates it with empty text.
  EXPECT_FALSE(table.unset("missing"));
  EXPECT_EQ(entry(table, "missing")->scalar(), "");

  ObjectRef hash = ObjectRef::make(Object(ObjectKind::Hash));
  hash->hash()["k"] = ObjectRef::make(Object("v"));
  table.root().hash()["h"] = hash;
  EXPECT_FALSE(table.unset("h"));
  // The handle taken before the call sees the new kind, so unset rewrites the shared object and
  // any other holder of it sees empty text too.
  ASSERT_EQ(hash->kind(), ObjectKind::Scalar);
  EXPECT_EQ(hash->scalar(), "");
  EXPECT_TRUE(table.unset("h."));
}

TEST(SymbolsTest, CopyFromSharesValues) {
  Symbols source;
  EXPECT_FALSE(source.set("name", "before"));
  EXPECT_FALSE(source.push("list", Object("one")));
  Symbols copy;
  EXPECT_FALSE(copy.set("own", "mine"));
  EXPECT_FALSE(copy.set("name", "replaced"));
  // Names present in both tables take the source's entry, and names only in the destination
  // survive.
  copy.copyFrom(source);

  EXPECT_EQ(textOf(copy, "name"), "before");
  EXPECT_EQ(textOf(copy, "own"), "mine");
  EXPECT_TRUE(entry(copy, "list").sameAs(entry(source, "list")));

  // Both tables hold the same object under name, so an in-place set through the copy shows up in
  // the source.
  EXPECT_FALSE(copy.set("name", "after"));
  EXPECT_EQ(textOf(source, "name"), "after");
  EXPECT_FALSE(copy.push("list", Object("two")));
  EXPECT_EQ(textOf(source, "list[1]"), "two");
  // The two root hashes stay separate, so a name created after the copy exists in one table only.
  EXPECT_FALSE(copy.set("newName", "x"));
  std::string out;
  EXPECT_TRUE(source.getText("newName", out));

  Symbols broken(false);
  // A root of another kind has no names to copy, and copyFrom reports that by throwing, not
  // through a return value.
  broken.root().reset(ObjectKind::Array);
  try {
    copy.copyFrom(broken);
    ADD_FAILURE() << "copying a non-hash root did not throw";
  } catch (const kivexception& error) {
    EXPECT_STREQ(error.what(), "Tried to copy non-hash symbols table");
  }
}

}  // namespace
}  // namespace KIV
