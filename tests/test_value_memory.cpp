// Where values live: the pool a ValueScope owns, and hashes that outgrow
// their array.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/values/object.h"
#include "support/harness.h"

namespace KIV {
namespace {

TEST(ValueScopeTest, AValueHeldPastItsScopeStaysUsableAndIsFreedLater) {
  ObjectRef kept;
  {
    ValueScope scope;
    kept = ObjectRef::make(Object(std::string(100, 'x')));
    ObjectRef cycle = ObjectRef::make(Object(ObjectKind::Hash));
    cycle->hash()["self"] = cycle;  // only the scope can reclaim this
  }
  // Holding a value past its scope breaks the scope's contract: the value is
  // emptied, but the handle stays valid and its release is clean.
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->kind(), ObjectKind::None);
  *kept = std::string("reused");
  EXPECT_EQ(kept->scalar(), "reused");
  kept.reset();
}

TEST(ValueScopeTest, ScopesNest) {
  ValueScope outer;
  ObjectRef before = ObjectRef::make(Object("outer"));
  {
    ValueScope inner;
    ObjectRef cycle = ObjectRef::make(Object(ObjectKind::Hash));
    cycle->hash()["self"] = cycle;  // reclaimed by the inner scope
    before->scalar() += "!";        // values of the outer scope stay in use
  }
  ObjectRef after = ObjectRef::make(Object("after"));
  EXPECT_EQ(before->scalar(), "outer!");
  EXPECT_EQ(after->scalar(), "after");
}

// A record goes back to the pool it came from, whichever scope is open when
// it is released; one made outside every scope goes back to the heap. Many
// records, so that the pools fill more than one block.
TEST(ValueScopeTest, RecordsReturnWhereTheyCameFrom) {
  std::vector<ObjectRef> onHeap;
  for (int i = 0; i < 3000; ++i) onHeap.push_back(ObjectRef::make(Object(std::to_string(i))));
  ValueScope outer;
  std::vector<ObjectRef> fromOuter;
  for (int i = 0; i < 3000; ++i) fromOuter.push_back(ObjectRef::make(Object(std::to_string(i))));
  {
    ValueScope inner;
    std::vector<ObjectRef> fromInner;
    for (int i = 0; i < 3000; ++i) fromInner.push_back(ObjectRef::make(Object(ObjectKind::Hash)));
    // Released in an order that mixes the three: a hash of the inner scope
    // holding the others is emptied last.
    for (int i = 0; i < 3000; ++i) {
      fromInner[i]->hash()["outer"] = fromOuter[i];
      fromInner[i]->hash()["heap"] = onHeap[i];
    }
    fromOuter.clear();
    onHeap.clear();
    fromInner.erase(fromInner.begin(), fromInner.begin() + 1500);
  }
  // The outer scope's slots freed inside the inner one are reused.
  for (int i = 0; i < 3000; ++i) fromOuter.push_back(ObjectRef::make(Object("again")));
  EXPECT_EQ(fromOuter.back()->scalar(), "again");
}

// Past 32 members a hash moves from its sorted array into a tree: order,
// lookups, erasing and one-level copies must not notice.
TEST(ObjectHashTest, GrowingPastTheArrayKeepsByteOrder) {
  ValueScope scope;
  Object hash(ObjectKind::Hash);
  std::vector<std::string> keys;
  for (int i = 99; i >= 0; --i) {
    keys.push_back("k" + std::to_string(i));
    hash.hash()[keys.back()] = ObjectRef::make(Object(std::to_string(i)));
  }
  keys.push_back("\xE9");  // bytes from 0x80 sort last
  hash.hash()[keys.back()] = ObjectRef::make(Object("high"));
  std::sort(keys.begin(), keys.end());

  std::vector<std::string> seen;
  for (const auto& entry : hash.hash()) seen.push_back(entry.first);
  EXPECT_EQ(seen, keys);
  EXPECT_EQ(hash.hash().at("k42")->scalar(), "42");
  EXPECT_EQ(hash.hash().count("k100"), 0u);

  Object copy(hash);  // one level: the members are shared
  EXPECT_TRUE(copy.hash().at("k7").sameAs(hash.hash().at("k7")));
  EXPECT_EQ(copy.hash().erase("k7"), 1u);
  EXPECT_EQ(copy.hash().size(), 100u);
  EXPECT_EQ(hash.hash().size(), 101u);
  EXPECT_TRUE(copy.hash().emplace("k7", ObjectRef::make(Object("again"))).second);
  EXPECT_FALSE(copy.hash().emplace("k7", ObjectRef()).second);
  EXPECT_EQ(copy.hash().at("k7")->scalar(), "again");
}

// Keys of up to 15 bytes are held in place, longer ones apart; both kinds
// sort, copy and erase alike, inside a scope and outside any.
TEST(ObjectHashTest, ShortAndLongKeys) {
  const std::vector<std::string> keys = {"",
                                         "a",
                                         std::string(15, 'b'),
                                         std::string(16, 'b'),
                                         std::string(40, 'c'),
                                         std::string("nul\0inside", 10)};
  for (const bool scoped : {false, true}) {
    SCOPED_TRACE(scoped ? "in a scope" : "outside any scope");
    std::unique_ptr<ValueScope> scope = scoped ? std::make_unique<ValueScope>() : nullptr;
    Object hash(ObjectKind::Hash);
    for (const std::string& key : keys) hash.hash()[key] = ObjectRef::make(Object(key + "!"));
    Object copy(hash);
    for (const std::string& key : keys) {
      EXPECT_EQ(std::string(copy.hash().at(key)->scalar()), key + "!");
      EXPECT_EQ(std::string(copy.hash().find(key)->first), key);
    }
    EXPECT_EQ(copy.hash().erase(std::string(40, 'c')), 1u);
    EXPECT_EQ(copy.hash().size(), keys.size() - 1);
    EXPECT_EQ(hash.hash().size(), keys.size());
  }
}

TEST(ObjectHashTest, LargeHashesEndToEnd) {
  dorvil_test::checkCases({
      {"a hundred members set in reverse order come back in byte order",
       "@set(i, 99)@while (${i} >= 0) {@set(h.k${i}, ${i})@set(i, ${i} - 1)}@keys(names, ${h})"
       "@size(${names}):@foreach n (${names}) {${n}=${h.${n}} }",
       "100:k0=0 k1=1 k10=10 k11=11 k12=12 k13=13 k14=14 k15=15 k16=16 k17=17 k18=18 k19=19 k2=2 k20=20 "
       "k21=21 k22=22 k23=23 k24=24 k25=25 k26=26 k27=27 k28=28 k29=29 k3=3 k30=30 k31=31 k32=32 k33=33 "
       "k34=34 k35=35 k36=36 k37=37 k38=38 k39=39 k4=4 k40=40 k41=41 k42=42 k43=43 k44=44 k45=45 k46=46 "
       "k47=47 k48=48 k49=49 k5=5 k50=50 k51=51 k52=52 k53=53 k54=54 k55=55 k56=56 k57=57 k58=58 k59=59 "
       "k6=6 k60=60 k61=61 k62=62 k63=63 k64=64 k65=65 k66=66 k67=67 k68=68 k69=69 k7=7 k70=70 k71=71 "
       "k72=72 k73=73 k74=74 k75=75 k76=76 k77=77 k78=78 k79=79 k8=8 k80=80 k81=81 k82=82 k83=83 k84=84 "
       "k85=85 k86=86 k87=87 k88=88 k89=89 k9=9 k90=90 k91=91 k92=92 k93=93 k94=94 k95=95 k96=96 k97=97 "
       "k98=98 k99=99 ",
       {}},
  });
}

}  // namespace
}  // namespace KIV
