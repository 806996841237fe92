// Compound-name resolution in both modes: dots, brackets, nested brackets,
// "${...}" names, embedded references and evaluated indexes. The interpreter's
// renderer is replaced by a small fake: it replaces each "${name}" by the
// name's text (failing when a name is missing, as the interpreter would record
// a message), and answers "@eval(X)" from a table of configured results, else
// with the text of the variable X, else with nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/values/name_resolution.h"
#include "engine/values/symbols.h"

namespace KIV {
namespace {

struct FakeRenderer {
  std::map<std::string, std::string> evalResults;
  std::map<std::string, bool> evalFails;  // results that come with messages
  int calls = 0;
};
FakeRenderer fake;

bool fakeRender(const std::string& text, Symbols& table, std::string& output) {
  ++fake.calls;
  output.clear();
  const std::string evalOpen = "@eval(";
  if (text.compare(0, evalOpen.size(), evalOpen) == 0 && text.back() == ')') {
    const std::string expression = text.substr(evalOpen.size(), text.size() - evalOpen.size() - 1);
    const auto configured = fake.evalResults.find(expression);
    if (configured != fake.evalResults.end()) {
      output = configured->second;
      return fake.evalFails[expression];
    }
    table.getText(expression, output);
    return false;
  }
  std::string::size_type position = 0;
  while (position < text.size()) {
    const auto close = text.find('}', position);
    if (text.compare(position, 2, "${") != 0 || close == std::string::npos) {
      output += text[position++];
      continue;
    }
    std::string value;
    if (table.getText(text.substr(position + 2, close - position - 2), value)) return true;
    output += value;
    position = close + 1;
  }
  return false;
}

ObjectRef scalarRef(const char* text) {
  return ObjectRef::make(Object(text));
}

ObjectRef arrayOf(std::initializer_list<ObjectRef> elements) {
  ObjectRef array = ObjectRef::make(Object(ObjectKind::Array));
  for (const ObjectRef& element : elements) array->array().push_back(element);
  return array;
}

ObjectRef hashOf(std::initializer_list<std::pair<const char*, ObjectRef>> members) {
  ObjectRef hash = ObjectRef::make(Object(ObjectKind::Hash));
  for (const auto& member : members) hash->hash()[member.first] = member.second;
  return hash;
}

class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakeRenderer();
    fake.evalResults = {{"i+1", "2"}, {"-1", "-1"}, {"noisy", "2"}, {"spaced", " \t+1 apples"}};
    fake.evalFails = {{"noisy", true}};
    table.setRenderer(fakeRender);
    ObjectHash& root = table.root().hash();
    root["list"] = arrayOf({scalarRef("zero"), scalarRef("one"), scalarRef("two")});
    root["h"] =
        hashOf({{"k", scalarRef("v")}, {"m", scalarRef("w")}, {"sub", hashOf({{"deep", scalarRef("d")}})}});
    root["albums"] = arrayOf({hashOf({{"title", scalarRef("T0")},
                                      {"tracks", arrayOf({hashOf({{"title", scalarRef("t00")}}),
                                                          hashOf({{"title", scalarRef("t01")}})})}})});
    root["grid"] = arrayOf({arrayOf({scalarRef("g00"), scalarRef("g01")}), arrayOf({scalarRef("g10")})});
    root["holes"] = arrayOf({ObjectRef(), scalarRef("h1")});
    root["i"] = scalarRef("1");
    root["n"] = scalarRef("-1");
    root["idx"] = arrayOf({scalarRef("2")});
    root["s"] = scalarRef("scalar");
    root["suffix"] = scalarRef("st");
    root["."] = scalarRef("dot");
    // Keys about as long as a short key can be, and longer.
    root["long"] = hashOf({{"exactly_15_char", scalarRef("15")},
                           {"exactly_16_chars", scalarRef("16")},
                           {"a_member_longer_than_sixteen", scalarRef("long")}});
  }

  // The scalar text a read finds, or "FAIL".
  std::string read(const std::string& name) {
    ObjectRef found;
    if (table.lookup(name, found)) {
      EXPECT_FALSE(found) << "a failed lookup filled the handle: " << name;
      return "FAIL";
    }
    return found->kind() == ObjectKind::Scalar ? std::string(found->scalar()) : "(not a scalar)";
  }

  ObjectRef handle(const std::string& name) {
    ObjectRef found;
    EXPECT_FALSE(table.lookup(name, found)) << name;
    return found;
  }

  ObjectRef write(const std::string& name) {
    ObjectRef found;
    EXPECT_FALSE(table.lookupForWrite(name, found)) << name;
    EXPECT_TRUE(found) << name;
    return found;
  }

  bool writeFails(const std::string& name) {
    ObjectRef found;
    const bool failed = table.lookupForWrite(name, found);
    EXPECT_EQ(failed, !found) << name;
    return failed;
  }

  Symbols table{false};
};

TEST_F(NamesTest, ReadingNames) {
  const std::pair<const char*, const char*> cases[] = {
      // Members, elements and their combinations.
      {"s", "scalar"},
      {"h.k", "v"},
      {"h.sub.deep", "d"},
      {"albums[0].title", "T0"},
      {"albums[0].tracks[1].title", "t01"},
      {"grid[1][0]", "g10"},
      {"grid[0].[1]", "g01"},
      {".", "dot"},
      {"${.}", "dot"},
      // Index forms: digits, empty, expressions, nested brackets, references.
      {"list[]", "zero"},
      {"list[002]", "two"},
      {"list[i]", "one"},
      {"list[${i}]", "one"},
      {"list[i+1]", "two"},
      {"list[missing]", "zero"},
      {"list[noisy]", "two"},
      {"list[spaced]", "one"},
      {"list[idx[0]]", "two"},
      {"${h.k}", "v"},
      {"${list[${i}]}", "one"},
      {"li${suffix}[0]", "zero"},
      {"$(h.k)", "v"},
      // Failures.
      {"", "FAIL"},
      {".a", "FAIL"},
      {"h..k", "FAIL"},
      {"h.k.", "FAIL"},
      {"h.k.x", "FAIL"},
      {"h.missing", "FAIL"},
      {"missing", "FAIL"},
      {"list[0]x", "FAIL"},
      {"list[0]]", "FAIL"},
      {"list[3]", "FAIL"},
      {"list[n]", "FAIL"},
      {"list[-1]", "FAIL"},
      {"list[99999999999999999999]", "FAIL"},
      {"list.0", "FAIL"},
      {"h[0]", "FAIL"},
      {"s.k", "FAIL"},
      {"[0]", "FAIL"},
      {"holes[0]", "FAIL"},
      {"holes[1]", "h1"},
      {"list[0", "FAIL"},
      {"list[[0]", "FAIL"},
      {"$", "FAIL"},
      {"${", "FAIL"},
      {"x${missing}", "FAIL"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.first), c.second) << c.first;
}

TEST_F(NamesTest, EquivalentNamesShareOneHandle) {
  ObjectRef element = handle("list[1]");
  EXPECT_TRUE(handle("list[i]").sameAs(element));
  EXPECT_TRUE(handle("list[${i}]").sameAs(element));
  EXPECT_TRUE(handle("list[01]").sameAs(element));
  EXPECT_TRUE(handle("${h.k}").sameAs(handle("h.k")));
  EXPECT_TRUE(handle("list[]").sameAs(handle("list[0]")));
  EXPECT_TRUE(table.root().hash()["h"].sameAs(handle("h")));
}

// A plain name cut into its members once finds what the whole name finds,
// the same Object or the same failure, including the malformed ones.
TEST_F(NamesTest, PlainNamesCutIntoMembersFindWhatTheNameFinds) {
  for (const char* name :
       {"i", "h.k", "h.sub.deep", "h.sub", ".", "", "h.", ".h", "h..k", "s.x", "h.missing", "missing.k",
        "${h.k}", "${${h.sub}}.deep", "$${h}", "${}", "long.exactly_15_char", "long.exactly_16_chars",
        "long.a_member_longer_than_sixteen", "long.exactly_15_chaR", "long.exactly_16_charS",
        "long.a_member_longer_than_sixteeN"}) {
    MemberPath members;
    ASSERT_TRUE(Symbols::splitPlainName(name, members)) << name;
    ObjectRef whole;
    const bool wholeFailed = table.lookup(name, whole);
    // Hints of where members were found speed the search up, whatever they
    // hold: a fresh one, the one the search left, or one that points wrong.
    for (const uint32_t start : {0u, 7u, 1000u}) {
      for (const NearKey& member : members) member.hint() = start;
      for (int round = 0; round < 2; ++round) {
        ObjectRef hinted;
        EXPECT_EQ(table.lookupMembers(members, hinted), wholeFailed) << name;
        EXPECT_TRUE(whole.sameAs(hinted)) << name;
      }
    }
  }
  // Names that need rendering or hold an index are not plain.
  MemberPath members;
  for (const char* name : {"a${b}", "list[1]", "${list[0]}"}) EXPECT_FALSE(Symbols::splitPlainName(name, members)) << name;
}

TEST_F(NamesTest, PlainNamesNeedNoRenderer) {
  EXPECT_EQ(read("albums[0].tracks[1].title"), "t01");
  EXPECT_EQ(read("${list[2]}"), "two");
  write("grid[1][3]");
  EXPECT_EQ(fake.calls, 0);
}

TEST_F(NamesTest, WithoutARendererExpansionFailsAndIndexesAreZero) {
  table.setRenderer(nullptr);
  EXPECT_EQ(read("list[i]"), "zero");
  EXPECT_EQ(read("list[${i}]"), "FAIL");
  EXPECT_EQ(read("${h.k}"), "v");
  EXPECT_TRUE(writeFails("x${i}"));
  EXPECT_EQ(uint64_t{0}, evaluateIndex(table, "i+1"));
}

TEST_F(NamesTest, ReadingChangesNothing) {
  for (const char* name : {"missing", "h.k.x", "s.k", "list[7]", "newlist[0]", "a.b.c"}) read(name);
  EXPECT_FALSE(table.root().hasKey("missing"));
  EXPECT_FALSE(table.root().hasKey("newlist"));
  EXPECT_EQ(table.root().hash()["list"]->array().size(), 3u);
  EXPECT_EQ(read("s"), "scalar");
}

TEST_F(NamesTest, WritingThroughAnIndexStoresAFreshObject) {
  ObjectRef oldElement = handle("list[1]");
  ObjectRef written = write("list[1]");
  EXPECT_EQ(written->kind(), ObjectKind::Scalar);
  EXPECT_EQ(written->scalar(), "");
  EXPECT_FALSE(written.sameAs(oldElement));
  EXPECT_EQ(oldElement->scalar(), "one") << "other holders keep the old Object";

  // x[0].k leaves x[0] a new hash holding only k.
  ObjectRef x = arrayOf({hashOf({{"k", scalarRef("1")}, {"m", scalarRef("2")}})});
  table.root().hash()["x"] = x;
  ObjectRef oldHash = x->array()[0];
  write("x[0].k");
  EXPECT_FALSE(x->array()[0].sameAs(oldHash));
  EXPECT_TRUE(x->array()[0]->hasKey("k"));
  EXPECT_FALSE(x->array()[0]->hasKey("m"));
  EXPECT_TRUE(oldHash->hasKey("m"));

  ObjectRef nested = write("fresh[1][2]");
  ObjectRef fresh = handle("fresh");
  ASSERT_EQ(fresh->array().size(), 2u);
  EXPECT_FALSE(fresh->array()[0]);
  EXPECT_EQ(fresh->array()[1]->array().size(), 3u);
  EXPECT_TRUE(fresh->array()[1]->array()[2].sameAs(nested));
}

TEST_F(NamesTest, WritingThroughMembersReusesThem) {
  ObjectRef h = handle("h");
  Object copyOfH(*h);  // shares h's members, as an assignment would
  ObjectRef written = write("h.k");
  EXPECT_EQ(written->scalar(), "v") << "an existing member is returned unchanged";
  write("h.sub.added");
  EXPECT_TRUE(h->hasKey("m"));
  EXPECT_TRUE(copyOfH.hash()["sub"]->hasKey("added"));

  ObjectRef made = write("p.q.r");
  EXPECT_TRUE(made.sameAs(handle("p.q.r")));
  EXPECT_EQ(handle("p.q")->kind(), ObjectKind::Hash);
}

TEST_F(NamesTest, ExtendingArrays) {
  table.root().hash()["a"] = ObjectRef::make(Object(ObjectKind::Array));
  write("a[3]");
  const ObjectArray& a = handle("a")->array();
  ASSERT_EQ(a.size(), 4u);
  EXPECT_FALSE(a[0] || a[1] || a[2]);
  EXPECT_EQ(a[3]->scalar(), "");
  EXPECT_EQ(read("a[0]"), "FAIL");

  // The array keeps its new length when what follows "]" is malformed.
  EXPECT_TRUE(writeFails("m[2]x"));
  EXPECT_EQ(handle("m")->array().size(), 3u);

  write("big[65535]");
  EXPECT_EQ(handle("big")->array().size(), 65536u);
}

TEST_F(NamesTest, IndexesOutOfRangeForWriting) {
  for (const char* name : {"a[65536]", "a[n]", "a[-1]", "a[99999999999999999999]", "a[65536].k"}) {
    EXPECT_TRUE(writeFails(name)) << name;
  }
  EXPECT_FALSE(table.root().hasKey("a")) << "not even created";

  EXPECT_TRUE(writeFails("list[65536]"));
  EXPECT_EQ(read("list[2]"), "two");
}

TEST_F(NamesTest, ConvertingValuesWhileWriting) {
  // h[0] replaces the hash h by a one-element array, only in this slot.
  ObjectRef oldH = handle("h");
  write("h[0]");
  EXPECT_EQ(handle("h")->array().size(), 1u);
  EXPECT_EQ(oldH->kind(), ObjectKind::Hash);

  // A member of a scalar: a final one fails and leaves it alone; one followed
  // by "." turns the scalar into a hash.
  EXPECT_TRUE(writeFails("s.b"));
  EXPECT_EQ(read("s"), "scalar");
  write("s.b.c");
  EXPECT_EQ(handle("s.b")->kind(), ObjectKind::Hash);
  EXPECT_EQ(read("s.b.c"), "");

  // Failing part way leaves the conversions made so far.
  table.root().hash()["t"] = scalarRef("scalar");
  EXPECT_TRUE(writeFails("t.b."));
  ASSERT_EQ(handle("t")->kind(), ObjectKind::Hash);
  EXPECT_TRUE(handle("t.b")->hash().empty());

  // A bracketed member of a non-hash is not converted.
  table.root().hash()["u"] = scalarRef("scalar");
  EXPECT_TRUE(writeFails("u.x[0]"));
  EXPECT_EQ(read("u"), "scalar");
}

TEST_F(NamesTest, MalformedNamesFailForWriting) {
  for (const char* name : {"", ".a", "a..b", "a.", "list[0]x", "[0]", "list[0", "$", "${", "x${missing}"}) {
    EXPECT_TRUE(writeFails(name)) << name;
  }
}

TEST_F(NamesTest, TheDefaultLoopVariable) {
  table.root().hash().erase(".");
  ObjectRef dot = write(".");
  EXPECT_EQ(dot->scalar(), "");
  *dot = "value";
  EXPECT_EQ(read("."), "value");
  EXPECT_TRUE(write("${.}").sameAs(dot));
}

TEST_F(NamesTest, ExpansionIsBounded) {
  // A bracket left open by an expansion fails without reading past the end.
  table.root().hash()["open"] = scalarRef("[0");
  EXPECT_EQ(read("list${open}"), "FAIL");
  EXPECT_TRUE(writeFails("list${open}"));

  // A reference expanded again: once to a plain name, it resolves.
  table.root().hash()["indirect"] = scalarRef("${i}");
  EXPECT_EQ(read("list[${indirect}]"), "one");

  // An expansion that gives back the name it started from fails at once.
  table.root().hash()["self"] = scalarRef("${self}");
  fake.calls = 0;
  EXPECT_EQ(read("x${self}"), "FAIL");
  EXPECT_EQ(fake.calls, 1);

  // One that keeps growing fails after a fixed number of rounds.
  table.root().hash()["grow"] = scalarRef("${grow}x");
  fake.calls = 0;
  EXPECT_TRUE(writeFails("y${grow}"));
  EXPECT_EQ(fake.calls, 8);
  EXPECT_FALSE(table.root().hasKey("y${grow}xxxxxxxx"));
}

TEST(NameStepsTest, FindClosingBracket) {
  const struct {
    const char* name;
    std::string::size_type open;
    std::string::size_type expected;
  } cases[] = {
      {"a[1]", 1, 3},
      {"a[]", 1, 2},
      {"a[b[1]]", 1, 6},
      {"a[b[1]][2]", 7, 9},
      {"a[1", 1, std::string::npos},
      {"a[[1]", 1, std::string::npos},
      {"a[", 1, std::string::npos},
  };
  for (const auto& c : cases) EXPECT_EQ(findClosingBracket(c.name, c.open), c.expected) << c.name;
}

TEST(NameStepsTest, IsAllDigits) {
  EXPECT_TRUE(isAllDigits(""));
  EXPECT_TRUE(isAllDigits("0123456789"));
  for (const char* text : {" 1", "1 ", "+1", "-1", "1a", "\xB2", "i"})
    EXPECT_FALSE(isAllDigits(text)) << text;
}

TEST(NameStepsTest, ReadIndexNumber) {
  const uint64_t beyond = UINT64_MAX;
  const std::pair<const char*, uint64_t> cases[] = {
      {"", 0},
      {"007", 7},
      {"42abc", 42},
      {" \t\n\v\f\r5", 5},
      {"+7", 7},
      {"-0", 0},
      {"-1", beyond},
      {"-12x", beyond},
      {"abc", 0},
      {"- 5", 0},
      {"+-1", 0},
      {"99999999999999999999", beyond},
      {"18446744073709551615", beyond},
      {"18446744073709551614", beyond - 1},
  };
  for (const auto& c : cases) EXPECT_EQ(readIndexNumber(c.first), c.second) << c.first;
}

}  // namespace
}  // namespace KIV
