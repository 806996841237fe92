// Building parameter arrays and hashes for tests that call functions
// directly.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "engine/builtins/table_builtins.h"
#include "engine/values/object.h"

namespace dorvil_test {

inline KIV::Object arrayOf(std::initializer_list<KIV::Object> items) {
  KIV::Object array(KIV::ObjectKind::Array);
  for (const KIV::Object& item : items) array.array().push_back(KIV::ObjectRef::make(item));
  return array;
}

inline KIV::Object hashOf(std::initializer_list<std::pair<const char*, KIV::Object>> entries) {
  KIV::Object hash(KIV::ObjectKind::Hash);
  for (const auto& entry : entries) hash.hash()[entry.first] = KIV::ObjectRef::make(entry.second);
  return hash;
}

// The function registered under `name` in a table of named functions.
inline KIV::UserFunction findFunction(const KIV::NamedFunction* table, std::size_t count,
                                      const std::string& name) {
  for (std::size_t i = 0; i < count; ++i) {
    if (name == table[i].name) return table[i].function;
  }
  ADD_FAILURE() << "no function " << name;
  return nullptr;
}

}  // namespace dorvil_test
