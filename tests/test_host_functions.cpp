// The album export's template functions, called directly with parameter
// arrays, and "progress" reaching a test callback through the slot.
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_functions.h"
#include "support/values.h"

using dorvil_test::arrayOf;
using dorvil_test::hashOf;

namespace {

using KIV::Object;
using KIV::ObjectKind;
using KIV::ObjectRef;

KIV::UserFunction find(const std::string& name) {
  return dorvil_test::findFunction(KIV::kHostFunctions, KIV::kHostFunctionCount, name);
}

struct Case {
  const char* name;
  Object parameters;
  std::string output;
  bool failed;
};

void expectCases(std::initializer_list<Case> cases) {
  int row = 0;
  for (const Case& c : cases) {
    std::ostringstream out;
    Object parameters = c.parameters;
    EXPECT_EQ(find(c.name)(out, parameters), c.failed) << c.name << " row " << row;
    EXPECT_EQ(out.str(), c.output) << c.name << " row " << row;
    ++row;
  }
}

const Object kList = arrayOf({"x"});

TEST(HostFunctions, RegisteredInOrder) {
  const char* const expected[] = {"progress", "htmlescape", "xmlescape", "filename", "filepath", "replace"};
  ASSERT_EQ(KIV::kHostFunctionCount, sizeof expected / sizeof expected[0]);
  for (std::size_t i = 0; i < KIV::kHostFunctionCount; ++i)
    EXPECT_STREQ(KIV::kHostFunctions[i].name, expected[i]);
}

TEST(HostFunctions, Escaping) {
  expectCases({
      {"htmlescape", arrayOf({"a<b", "x & y"}), "a&lt;bx &amp; y", false},
      {"htmlescape", arrayOf({"say \"hi\" > 'it'"}), "say &quot;hi&quot; &gt; 'it'", false},
      {"htmlescape", arrayOf({"caf\xE9"}), "caf\xE9", false},
      {"xmlescape", arrayOf({"caf\xE9"}), "caf&#233;", false},
      {"xmlescape", arrayOf({"\x80\xFF<'&\x7F"}), "&#128;&#255;&lt;'&amp;\x7F", false},
      {"htmlescape", arrayOf({std::string("a\0<", 3)}), std::string("a\0&lt;", 6), false},
      {"htmlescape", arrayOf({}), "", false},
      {"htmlescape", arrayOf({"a<", kList}), "", true},  // checked before anything is written
      {"xmlescape", arrayOf({"a", Object()}), "", true},
  });
}

// Escaped text is gathered in a buffer of a few hundred bytes: entities and
// runs that straddle its end, and runs longer than it, come out whole.
TEST(HostFunctions, EscapingLongTexts) {
  std::string manyEntities, expectedEntities;
  for (int i = 0; i < 300; ++i) {
    manyEntities += "a&\xE9";
    expectedEntities += "a&amp;&#233;";
  }
  const std::string longRun = std::string(700, 'x') + "<" + std::string(1500, 'y');
  expectCases({
      {"xmlescape", arrayOf({manyEntities}), expectedEntities, false},
      {"htmlescape", arrayOf({longRun}), std::string(700, 'x') + "&lt;" + std::string(1500, 'y'), false},
      {"htmlescape", arrayOf({std::string(511, 'z') + "\"", "&"}), std::string(511, 'z') + "&quot;&amp;", false},
  });
}

// Plain text is scanned many bytes at a time: a byte to escape is found
// wherever it stands in a text of any length, and so is one after it. The
// plain bytes around them include those one bit away from a special byte
// ('=' from '<', '#' from '"'), which a scan a word at a time must not take
// for special ones.
TEST(HostFunctions, EscapingFindsEveryPosition) {
  const struct {
    char byte;
    const char* html;
    const char* xml;
  } specials[] = {{'"', "&quot;", "&quot;"}, {'&', "&amp;", "&amp;"}, {'<', "&lt;", "&lt;"},
                  {'>', "&gt;", "&gt;"},     {'\xE9', "\xE9", "&#233;"}, {'\x80', "\x80", "&#128;"}};
  const std::string plain = "a=#'?";
  const auto filler = [&](std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = from; i < from + count; ++i) text += plain[i % plain.size()];
    return text;
  };
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      // One special byte, then the same with a '<' at every place after it.
      for (std::size_t second = at; second < length; ++second) {
        for (const auto& special : specials) {
          std::string text = filler(0, length);
          text[at] = special.byte;
          if (second != at) text[second] = '<';
          for (const bool xml : {false, true}) {
            std::string expected = filler(0, at) + (xml ? special.xml : special.html);
            if (second != at) expected += filler(at + 1, second - at - 1) + "&lt;";
            expected += filler(second + 1, length - second - 1);
            std::ostringstream out;
            Object parameters = arrayOf({text});
            find(xml ? "xmlescape" : "htmlescape")(out, parameters);
            ASSERT_EQ(out.str(), expected) << "length " << length << ", at " << at << ", second " << second;
          }
        }
      }
    }
  }
}

TEST(HostFunctions, PathSplitting) {
  expectCases({
      {"filename", arrayOf({"C:\\Music\\Album\\01.mp3"}), "01.mp3", false},
      {"filepath", arrayOf({"C:\\Music\\Album\\01.mp3"}), "C:\\Music\\Album", false},
      {"filename", arrayOf({"01.mp3"}), "01.mp3", false},
      {"filepath", arrayOf({"01.mp3"}), "01.mp3", false},
      {"filename", arrayOf({"C:\\Music\\"}), "", false},
      {"filepath", arrayOf({"\\root.mp3"}), "", false},
      {"filename", arrayOf({"/music/a/b.mp3"}), "/music/a/b.mp3", false},
      {"filepath", arrayOf({"/music/a/b.mp3"}), "/music/a/b.mp3", false},
      {"filename", arrayOf({"a\\b", "c\\d"}), "bd", false},
      // Long paths are searched from the end sixteen bytes at a time: the
      // last backslash on either side of a 16-byte boundary, at the start, or
      // only before a long name.
      {"filename", arrayOf({"C:\\Music\\An Artist\\An Album\\01 A Title.mp3"}), "01 A Title.mp3", false},
      {"filepath", arrayOf({"C:\\Music\\An Artist\\An Album\\01 A Title.mp3"}),
       "C:\\Music\\An Artist\\An Album", false},
      {"filename", arrayOf({"0123456789abcde\\0123456789abcdef"}), "0123456789abcdef", false},
      {"filename", arrayOf({"0123456789abcdef\\0123456789abcde"}), "0123456789abcde", false},
      {"filepath", arrayOf({"\\0123456789abcdef0123456789abcdef0123"}), "", false},
      {"filename", arrayOf({"a\\b\\0123456789abcdef0123456789abcdef0123"}), "0123456789abcdef0123456789abcdef0123",
       false},
      {"filename", arrayOf({"0123456789abcdef0123456789abcdef0123"}), "0123456789abcdef0123456789abcdef0123", false},
      {"filepath", arrayOf({"0123456789abcdef\\"}), "0123456789abcdef", false},
      {"filename", arrayOf({"0123456789abcdefghij\\k\\lmnop"}), "lmnop", false},
      {"filepath", arrayOf({"a\\b", "c\\d"}), "ac", false},
      // Paths end at a zero byte: the backslash after it is not seen.
      {"filename", arrayOf({std::string("a\\b\0c\\d", 7)}), "b", false},
      {"filepath", arrayOf({std::string("a\\b\0c\\d", 7)}), "a", false},
      {"filename", arrayOf({"C:\\a\\b.mp3", kList}), "b.mp3", true},  // earlier results stay
      {"filepath", arrayOf({kList, "C:\\a\\b.mp3"}), "", true},
  });
}

TEST(HostFunctions, Replace) {
  expectCases({
      {"replace", arrayOf({"a.b.c", ".", ".."}), "a..b..c", false},
      {"replace", arrayOf({"aaa", "aa", "b"}), "ba", false},
      {"replace", arrayOf({"abcabc", "abc", ""}), "", false},
      {"replace", arrayOf({"xyz", "q", "r"}), "xyz", false},
      {"replace", arrayOf({"a-b", "-"}), "ab", false},  // missing replacement: empty
      {"replace", arrayOf({"a.b", ".", "x", "ignored"}), "axb", false},
      {"replace", arrayOf({"a.b", ".", "x", kList}), "", true},
      {"replace", arrayOf({kList, ".", "x"}), "", true},
      // Search text and replacement end at their first zero byte; the subject is used whole.
      {"replace", arrayOf({std::string("a\0.b.", 5), std::string(".\0z", 3), std::string("-\0y", 3)}),
       std::string("a\0-b-", 5), false},
  });
}

// An empty search text would match at every position; the subject is
// written unchanged, also when the search text is missing.
TEST(HostFunctions, ReplaceWithEmptySearchWritesTheSubject) {
  expectCases({
      {"replace", arrayOf({"abc", "", "x"}), "abc", false},
      {"replace", arrayOf({"abc"}), "abc", false},
      {"replace", arrayOf({}), "", false},
      {"replace", arrayOf({"abc", std::string("\0x", 2), "y"}), "abc", false},
  });
}

struct Report {
  int32_t kind, first, second;
  bool operator==(const Report& other) const {
    return kind == other.kind && first == other.first && second == other.second;
  }
};
std::vector<Report> gReports;
void recordProgress(int32_t kind, int32_t first, int32_t second) {
  gReports.push_back({kind, first, second});
}

class ProgressFunction : public ::testing::Test {
 protected:
  void SetUp() override {
    gReports.clear();
    KIV::progressSlot() = recordProgress;
  }
  void TearDown() override { KIV::progressSlot() = nullptr; }

  static bool progress(Object parameters) {
    std::ostringstream out;
    const bool failed = find("progress")(out, parameters);
    EXPECT_EQ(out.str(), "");
    return failed;
  }
};

TEST_F(ProgressFunction, TruncatesTowardZero) {
  EXPECT_FALSE(progress(arrayOf({"3.9", "-2.7"})));
  EXPECT_FALSE(progress(arrayOf({"abc", "7", "ignored"})));
  EXPECT_EQ(gReports, (std::vector<Report>{{2, 3, -2}, {2, 0, 7}}));
}

// Missing values are reported as 0: the callback still hears from the template.
TEST_F(ProgressFunction, MissingValuesAreZero) {
  EXPECT_FALSE(progress(arrayOf({"5"})));
  EXPECT_FALSE(progress(arrayOf({})));
  EXPECT_EQ(gReports, (std::vector<Report>{{2, 5, 0}, {2, 0, 0}}));
}

TEST_F(ProgressFunction, NonScalarFailsWithoutCallingTheHost) {
  EXPECT_TRUE(progress(arrayOf({"1", "2", kList})));
  EXPECT_TRUE(gReports.empty());
}

TEST_F(ProgressFunction, WithoutCallbackDoesNothing) {
  KIV::progressSlot() = nullptr;
  EXPECT_FALSE(progress(arrayOf({"1", "2"})));
  EXPECT_TRUE(gReports.empty());
}

TEST(DecimalTextToInt32, ReadsLikeAtofThenTruncates) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"3.9", 3},
      {"-2.7", -2},
      {"  +12.5xyz", 12},
      {"abc", 0},
      {"", 0},
      {".", 0},
      {"-.9", 0},
      {".5e1", 5},
      {"1e3", 1000},
      {"1.5E+2", 150},
      {"25e-1", 2},
      {"7e", 7},  // an exponent needs digits
      {"7e+x", 7},
      {"0.000123e4", 1},
      {"2.9999999999999999999", 2},  // exact truncation, no rounding up
      {"2147483647.99", kMax},
      {"-2147483648.99", kMin},
      {"2147483648", kMax},  // clamped
      {"-1e10", kMin},
      {"1e999999999999", kMax},
      {"1e-999999999999", 0},
      {"000000000000000000000000042", 42},
      {"inf", 0},  // only the decimal form is read
      {"nan", 0},
      {"0x1A", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(KIV::decimalTextToInt32(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CallbackSlots, HoldWhatWasStored) {
  auto comment = [](const char*) {};
  KIV::commentSlot() = comment;
  EXPECT_EQ(KIV::commentSlot(), static_cast<KIV::CommentCallBackFunc>(comment));
  KIV::commentSlot() = nullptr;
  EXPECT_EQ(KIV::commentSlot(), nullptr);
}

}  // namespace
