// The messages of macro bodies, for a host that asks for them: each names
// its macro and the line where the call ended, after the template's own
// messages, and the page is the one a host that did not ask receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_functions.h"
#include "support/harness.h"

namespace {

// Table-driven check that renders each template twice over the same two albums, first with the
// macro message slot off and then with it on. Each row holds a template, the files it may include
// and the message list expected from each run. Only the messages may differ between the runs, so
// the two outputs are compared with each other and a row holds no expected page.
struct Case {
  const char* name;
  std::string templateText;
  // Name and text of each file the template can include; empty for a template that stands alone.
  dorvil_test::Files files;
  std::vector<std::string> asked;  // the messages when asked; unasked: only those of the template itself
  std::vector<std::string> unasked;
};

// The two entries matter: the row that loops over ${albums} calls its macro once per album and so
// expects the same message twice. X and Y also end the hex escapes, since a following A to F would
// be read as part of them.
const std::vector<std::string> kAlbums = {"A\xA7X", "B\xA7Y"};

TEST(MacroMessages, ShownOnlyWhenAsked) {
  const std::vector<Case> cases = {
      {"each call reports its own, with the line of the call",
       "@macro(cell, v) {<td>@htmlescpe(${v})</td>}\n@cell(1)\n\n@cell(\n2)\n",
       {},
       {"KIV : Parsing [In macro @cell called at line 2: Undefined macro: @htmlescpe at line 1]",
        "KIV : Parsing [In macro @cell called at line 5: Undefined macro: @htmlescpe at line 1]"},
       {}},
      {"the template's own messages come first",
       "@macro(m) {@else}\n@m()\n@else\n",
       {},
       {"KIV : Parsing [Syntax error at line 3 near <else> '@else']",
        "KIV : Parsing [In macro @m called at line 2: Syntax error at line 1 near <else> '@else']"},
       {"KIV : Parsing [Syntax error at line 3 near <else> '@else']"}},
      {"a call per album, inside a loop",
       "@macro(m, a) {@uc()}\n@foreach a (${albums}) {@m(${a})}",
       {},
       {"KIV : Parsing [In macro @m called at line 2: Error reported by function @uc() at line 1]",
        "KIV : Parsing [In macro @m called at line 2: Error reported by function @uc() at line 1]"},
       {}},
      {"the template's own messages before and after a call stay its own",
       "@else\n@macro(m) {@else}\n@m()\n@else",
       {},
       {"KIV : Parsing [Syntax error at line 1 near <else> '@else']",
        "KIV : Parsing [Syntax error at line 4 near <else> '@else']",
        "KIV : Parsing [In macro @m called at line 3: Syntax error at line 2 near <else> '@else']"},
       {"KIV : Parsing [Syntax error at line 1 near <else> '@else']",
        "KIV : Parsing [Syntax error at line 4 near <else> '@else']"}},
      {"nested macros: each message named after the body it is in, the inner call's first",
       "@macro(inner) {@lc()}\n@macro(outer) {@uc()\n@inner()}\n@outer()\n",
       {},
       {"KIV : Parsing [In macro @inner called at line 3: Error reported by function @lc() at line 1]",
        "KIV : Parsing [In macro @outer called at line 4: Error reported by function @uc() at line 2]"},
       {}},
      {"a macro from an included file: its body's lines are the file's",
       "@include('lib.kiv')\n@row()\n",
       {{"lib.kiv", "\n\n@macro(row) {\n[@length()]}"}},
       {"KIV : Parsing [In macro @row called at line 2: Error reported by function @length() at line 4]"},
       {}},
      {"a body without mistakes reports nothing", "@macro(m) {ok}@m()", {}, {}, {}},
  };
  for (const Case& c : cases) {
    // Expectations here don't stop the loop, so the trace tells which row a failure belongs to.
    SCOPED_TRACE(c.name);
    const dorvil_test::Exported unasked = dorvil_test::exportAlbums(c.templateText, kAlbums, c.files);
    // The slot keeps its value between exports, so the unasked run has to come before this.
    KIV::macroMessagesSlot() = true;
    const dorvil_test::Exported asked = dorvil_test::exportAlbums(c.templateText, kAlbums, c.files);
    // Cleared before the checks, or the next row's unasked run would report macro messages too.
    KIV::macroMessagesSlot() = false;
    // Vector equality also checks order and repeats, which pins the template's own messages ahead
    // of those from macros.
    EXPECT_EQ(asked.messages, c.asked);
    EXPECT_EQ(unasked.messages, c.unasked);
    EXPECT_EQ(asked.output, unasked.output);
  }
}

}  // namespace
