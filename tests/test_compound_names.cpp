// Compound names through the interpreter: members, indexes given as
// expressions, and names with embedded references.
#include <gtest/gtest.h>

#include "support/harness.h"

using dorvil_test::checkCases;

// Checks how names built from members, bracketed indexes and embedded references are read and
// written, by rendering short templates and comparing both output and messages. Rows that read
// indexes are prefixed with a list holding a, b and c at 0 to 2.
TEST(CompoundNames, ReadAndWrite) {
  const std::string list = "@push(list, 'a')@push(list, 'b')@push(list, 'c')";
  // Index 65535 is the last one accepted. The write to a[65536] is refused and a stays without an
  // array, so @isscalar gives 1, while b grows to size 65536, hence 165536. A write through x[0]
  // starts a new element, so y has m but no k.
  checkCases({
      {"members and indexes", "@set(a[0].t[1].x, 'deep')${a[0].t[1].x}", "deep", {}},
      {"variable index", list + "@set(i, 1)${list[i]}${list[${i}]}${list[1]}", "bbb", {}},
      {"expression index", list + "@set(i, 1)${list[i + 1]}${list[i-1]}", "ca", {}},
      {"missing index variable is 0", list + "${list[nothing]}", "a", {}},
      {"empty brackets read the first element", list + "${list[]}", "a", {}},
      {"leading zeros", list + "${list[002]}", "c", {}},
      {"negative index", list + "[${list[-1]}]", "[]", {}},
      {"embedded reference", "@set(k, 'b')@set(ab, 'yes')${a${k}}", "yes", {}},
      {"embedded reference in a member", "@set(f, 'x')@set(h.x, 1)@set(h.y, 2)${h.${f}}", "1", {}},
      {"dollar name", "@set(h.x, 'v')${${h.x}}", "v", {}},
      {"array index on a hash fails", "@set(h.x, 1)[${h[0]}]", "[]", {}},
      {"members of arrays need brackets", list + "[${list.0}]", "[]", {}},
      {"index limit",
       "@set(a[65536], 1)@isscalar(${a})@set(b[65535], 1)@size(${b})",
       "165536",
       {"Invalid symbol at line 1"}},
      {"write through a member path is shared", "@set(h.a.k, 1)@set(c, ${h})@set(h.a.k, 2)${c.a.k}", "2", {}},
      {"write through an index is fresh",
       "@set(x[0].k, 1)@set(x[0].m, 2)@set(y, ${x[0]})@set(x[0].k, 3)[${y.k}]${y.m}",
       "[]2",
       {}},
  });
}
