// @set, @setif, @unset, @push, @pop and @keys end to end.
#include <gtest/gtest.h>

#include "support/harness.h"

using dorvil_test::checkCases;

// Runs template snippets through checkCases, where a row holds a name, a template, the text it
// should produce and the messages it should report. State is built and read back inside the
// template itself, often through probes such as @size or @isarray whose digits run together in the
// output. Rows with an expected message also pin what is left in the variables after the failure.
TEST(Set, Values) {
  // In the second row the output 122 reads as isarray 1, size 2, element x[1] equal to 2. In the
  // in-place row x is set from h, and a later write to h.k shows through x.k, so the assignment
  // shares the entry instead of duplicating it.
  checkCases({
      {"set then clear", "@set(x, 'a')@set(x)[${x}]", "[]", {}},
      {"two values make an array", "@set(x, 1, 2)@isarray(${x})@size(${x})${x[1]}", "122", {}},
      {"assignment is in place",
       "@set(a, 'x')@set(l[0], 1)@set(h.k, 1)@set(x, ${h})@set(h.k, 2)${x.k}",
       "2",
       {}},
      {"invalid symbol", "@set(a..b, 1)", "", {"Invalid symbol at line 1"}},
      {"set of a bad name without value is silent", "@set(a..b)", "", {}},
  });
}

TEST(SetIf, OnlyExistingEmptyValues) {
  // The None row writes only l[1], so l[0] has no value; @last ends the loop in its first pass and
  // leaves x bound to that slot. A missing name still counts as a scalar for @isscalar, which is
  // why that row prints 1.
  checkCases({
      {"missing stays missing", "@setif(x, 'd')@isscalar(${x})[${x}]", "1[]", {}},
      {"empty text", "@set(x)@setif(x, 'd')${x}", "d", {}},
      {"empty array", "@push(x, 1)@pop(y, x)@setif(x, 'd')${x}", "d", {}},
      {"value of kind None", "@set(l[1], 1)@foreach x (${l}) {@last}@setif(x, 'd')${x}", "d", {}},
      {"zero is not empty", "@set(x, 0)@setif(x, 'd')${x}", "0", {}},
      {"hash is never empty", "@set(h.a, 1)@setif(h, 'd')@ishash(${h})", "1", {}},
      {"without a value nothing changes", "@set(x)@setif(x)@isscalar(${x})", "1", {}},
  });
}

TEST(Unset, ResetsToEmptyText) {
  // The extra argument draws a warning only; the reset happens anyway.
  checkCases({
      {"warning but still reset",
       "@set(x, 5)@unset(x, 1)[${x}]",
       "[]",
       {"Warning: @unset takes only an id parameter at line 1"}},
      {"missing name is created", "@unset(x)@isscalar(${x})", "1", {}},
      {"hash becomes empty text", "@set(h.a, 1)@unset(h)@ishash(${h})[${h}]", "0[]", {}},
  });
}

TEST(Push, Appends) {
  // Several values are first gathered into one array: after @push(a, 1, 2) the size of a is 1 and
  // the size of a[0] is 2. Pushing a two-element array onto itself gives size 3, with a[2] holding
  // the two elements from before the push.
  checkCases({
      {"onto a missing name", "@push(a, 1)@isarray(${a})${a[0]}", "11", {}},
      {"no value appends the empty text", "@push(a)@size(${a})[${a[0]}]", "1[]", {}},
      {"several values append one array", "@push(a, 1, 2)@size(${a})@size(${a[0]})", "12", {}},
      {"text is discarded", "@set(a, 'x')@push(a, 1)@size(${a})${a[0]}", "11", {}},
      {"array onto itself", "@push(a, 1)@push(a, 2)@push(a, ${a})@size(${a})@size(${a[2]})", "32", {}},
      {"invalid symbol", "@push(a..b, 1)", "", {"Invalid symbol at line 1"}},
  });
}

TEST(Pop, TakesTheLastElement) {
  // The destination is emptied even when the array is missing or badly named, but a wrong
  // parameter count leaves it alone. When both names are the same, the popped element replaces the
  // array, so a ends as the scalar 2.
  checkCases({
      {"last element", "@push(a, '1')@push(a, '2')@pop(x, a)${x}@size(${a})${a[0]}", "211", {}},
      {"missing array",
       "@set(x, 'old')@pop(x, missing)[${x}]@isscalar(${missing})",
       "[]1",
       {"Second parameter must be an array at line 1"}},
      {"wrong count",
       "@set(x, 'k')@pop(x)@pop(x, a, b)${x}",
       "k",
       {"@pop takes destination and array parameters at line 1",
        "@pop takes destination and array parameters at line 1"}},
      {"onto itself", "@push(a, '1')@push(a, '2')@pop(a, a)@isscalar(${a})${a}", "12", {}},
      {"empty array gives the empty text",
       "@set(x, 'old')@push(a, 1)@pop(y, a)@pop(x, a)[${x}]@size(${a})",
       "[]0",
       {}},
      {"empty last element is removed",
       "@set(x, 'old')@set(a[2], 'c')@pop(y, a)@pop(x, a)[${x}]@size(${a})",
       "[]1",
       {}},
      {"bad destination", "@pop(a..b, a)", "", {"Invalid symbol in first parameter at line 1"}},
      {"bad array name",
       "@set(x, 'k')@pop(x, a..b)[${x}]",
       "[]",
       {"Invalid symbol in second parameter` at line 1"}},
  });
}

TEST(Keys, SortedKeys) {
  // Upper case sorts before lower case because keys compare by byte. A second argument that is not
  // a hash still turns the destination into an empty array, while a wrong count leaves it
  // untouched.
  checkCases({
      {"byte order", "@set(h.b, 1)@set(h.B, 1)@set(h.a, 1)@keys(k, ${h})@foreach (${k}) {${.}}", "Bab", {}},
      {"not a hash",
       "@set(k, 'x')@keys(k, 's')@isarray(${k})@size(${k})",
       "10",
       {"Expected hash as second argument at line 1"}},
      {"keys of itself", "@set(h.b, 1)@set(h.a, 1)@keys(h, ${h})@foreach (${h}) {${.}}", "ab", {}},
      {"wrong count",
       "@set(k, 'x')@keys(k)@keys(k, 1, 2)${k}",
       "x",
       {"@keys takes two arguments at line 1", "@keys takes two arguments at line 1"}},
  });
}
