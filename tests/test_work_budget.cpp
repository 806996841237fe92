// The work budget that lets a harness stop templates that loop for ever.
#include <gtest/gtest.h>

#include "engine/limits/work_budget.h"
#include "engine/parser/parser.h"

TEST(WorkBudget, StopsEndlessLoopsAndIsOffByDefault) {
  const char* endless[] = {"@while (1) {}", "@macro(m) {@m()@m()}@m()",
                           "@set(l[60000], 1)@foreach x (${l}) {}"};
  for (const char* text : endless) {
    KIV::WorkBudget::set(10000);
    EXPECT_THROW(KIV::processText(text), KIV::WorkBudgetExhausted) << text;
  }
  KIV::WorkBudget::set(0);
  EXPECT_EQ(KIV::processText("@set(i, 0)@while (${i} < 100000) {@set(i, ${i} + 1)}${i}"), "100000");
}
