// Compound names: a top-level variable, then hash members after dots and
// array elements in brackets (albums[0].tracks[2].title). Both walks read the
// name once from left to right with a current Object and the segment being
// collected; nothing here recurses on the name, so its length and nesting
// cannot exhaust the stack. The only recursion is through the table's
// renderer, which the interpreter bounds itself.
//
// Every walk holds a handle to its current Object: evaluating an index runs a
// template, which may change shared values in place, and the handle keeps the
// current Object alive until the walk has checked it again.
#include "engine/values/name_resolution.h"

#include <limits>
#include <string_view>
#include <utility>

#include "engine/values/symbols.h"

namespace KIV {

namespace {

// Writes may extend an array up to this index (an array of 65536 elements).
constexpr uint64_t kMaxWriteIndex = 65535;

// A name whose expansion still holds "$" is expanded again (a variable may hold
// a further reference). Templates can make that go on forever, so expansion
// fails when a round gives back the name it started from, and after this many
// rounds in any case. A name from an ordinary template expands once.
constexpr int kMaxExpansions = 8;

// The characters the C library counts as white space in the "C" locale.
bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Applies the two dollar rules until the name holds no "$": "${inner}" stands
// for inner (the two first characters and the last one are dropped, unchecked),
// and any other name with a "$" is rendered through the table's renderer and
// replaced by the output. Without a renderer such names cannot be worked out
// and fail. Returns true on failure.
bool applyDollarRules(Symbols& table, std::string& name) {
  int expansions = 0;
  while (!name.empty()) {
    if (name[0] == '$') {
      // All the "${...}" layers are peeled in one pass: a copy of the name
      // per layer would take time quadratic in their number.
      std::string::size_type begin = 0;
      std::string::size_type end = name.size();
      while (begin < end && name[begin] == '$') {
        if (end - begin < 3) return true;
        begin += 2;
        --end;
      }
      name = name.substr(begin, end - begin);
      continue;
    }
    if (name.find('$') == std::string::npos) return false;

    const TemplateRenderer render = table.renderer();
    if (render == nullptr || expansions == kMaxExpansions) return true;
    ++expansions;
    std::string expanded;
    if (render(name, table, expanded) || expanded == name) return true;
    name = std::move(expanded);
  }
  return false;
}

// The "${...}" layers of `name` peeled in place, exactly as applyDollarRules
// peels them. Returns -1 when the name is malformed, 0 when the peeled name
// holds no "$" (it is final), 1 when it must still be rendered.
int peelReferences(std::string_view& name) {
  while (!name.empty() && name[0] == '$') {
    std::string_view::size_type begin = 0;
    std::string_view::size_type end = name.size();
    while (begin < end && name[begin] == '$') {
      if (end - begin < 3) return -1;
      begin += 2;
      --end;
    }
    name = name.substr(begin, end - begin);
  }
  return name.find('$') == std::string_view::npos ? 0 : 1;
}

// The member `key` of `holder`, which must be a hash. Returns true when it is
// not a hash or has no such member.
bool findMember(const Object& holder, std::string_view key, ObjectRef& member) {
  if (holder.kind() != ObjectKind::Hash) return true;
  const ObjectHash& members = holder.hash();
  const auto found = members.find(key);
  if (found == members.end()) return true;
  member = found->second;
  return false;
}

// The member `key` of `members`, stored first as a new empty Object of `kind`
// when it is missing. An existing member is returned whatever its kind.
ObjectRef memberOrNew(ObjectHash& members, const std::string& key, ObjectKind kind) {
  auto found = members.find(key);
  if (found == members.end()) found = members.emplace(key, ObjectRef::make(Object(kind))).first;
  return found->second;
}

// memberOrNew, for a key with its hint (see NearKey).
ObjectRef memberOrNewNear(ObjectHash& members, const NearKey& key, ObjectKind kind) {
  auto found = members.findNear(key);
  if (found == members.end()) {
    found = members.emplaceNear(key.text(), ObjectRef::make(Object(kind)), key.hint()).first;
  }
  return found->second;
}

// findMember, where `holder` may be the table's root: there a macro's
// parameter stands in front of the entry of its name (see Symbols).
bool findIn(const Symbols& table, const Object& holder, std::string_view key, ObjectRef& member) {
  return &holder == &table.root() ? table.findTopLevel(key, member) : findMember(holder, key, member);
}

// memberOrNew, the same way.
ObjectRef memberOrNewIn(Symbols& table, Object& holder, const std::string& key, ObjectKind kind) {
  return &holder == &table.root() ? table.topLevelOrNew(key, kind) : memberOrNew(holder.hash(), key, kind);
}

bool readWalk(Symbols& table, std::string_view name, ObjectRef& result) {
  // "." alone is the member "." (the default loop variable), not a separator.
  if (name == ".") return findIn(table, table.root(), name, result);

  ObjectRef holder;  // holds `current` unless it is the root
  Object* current = &table.root();
  // The segment being collected is name[segmentStart, position).
  std::string_view::size_type segmentStart = 0;
  std::string_view::size_type position = 0;
  while (position < name.size()) {
    const char c = name[position];
    if (c != '.' && c != '[') {
      ++position;
      continue;
    }
    const std::string_view segment = name.substr(segmentStart, position - segmentStart);
    if (c == '.') {
      ObjectRef member;
      if (segment.empty() || findIn(table, *current, segment, member)) return true;
      if (member->kind() != ObjectKind::Hash) return true;
      holder = std::move(member);
      current = holder.get();
      segmentStart = ++position;
      continue;
    }

    const auto close = findClosingBracket(name, position);
    if (close == std::string::npos) return true;
    const uint64_t index = evaluateIndex(table, std::string(name.substr(position + 1, close - position - 1)));

    // A segment names a member holding the array; without one, the current
    // Object is the array.
    ObjectRef arrayHolder;
    if (!segment.empty() && findIn(table, *current, segment, arrayHolder)) return true;
    const Object& array = segment.empty() ? *current : *arrayHolder;
    if (array.kind() != ObjectKind::Array) return true;
    const ObjectArray& elements = array.array();
    if (index >= static_cast<uint64_t>(elements.size())) return true;
    ObjectRef element = elements[static_cast<std::size_t>(index)];
    if (!element) return true;

    if (close + 1 == name.size()) {
      result = std::move(element);
      return false;
    }
    const char next = name[close + 1];
    if (next != '[' && next != '.') return true;
    holder = std::move(element);
    current = holder.get();
    position = next == '[' ? close + 1 : close + 2;
    segmentStart = position;
  }

  const std::string_view segment = name.substr(segmentStart);
  ObjectRef member;
  if (segment.empty() || findIn(table, *current, segment, member)) return true;
  result = std::move(member);
  return false;
}

bool writeWalk(Symbols& table, const std::string& name, ObjectRef& result) {
  Object& root = table.root();
  if (name == ".") {
    if (root.kind() != ObjectKind::Hash) return true;
    result = memberOrNewIn(table, root, name, ObjectKind::Scalar);
    return false;
  }

  ObjectRef holder;  // holds `current` unless it is the root
  Object* current = &root;
  std::string segment;
  std::string::size_type position = 0;
  while (position < name.size()) {
    const char c = name[position];
    if (c == '.') {
      if (segment.empty()) return true;
      // A member followed by "." must be a hash: whatever else it held is
      // discarded, for every holder.
      if (current->kind() != ObjectKind::Hash) current->reset(ObjectKind::Hash);
      holder = memberOrNewIn(table, *current, segment, ObjectKind::Hash);
      current = holder.get();
      segment.clear();
      ++position;
      continue;
    }
    if (c != '[') {
      segment += c;
      ++position;
      continue;
    }

    const auto close = findClosingBracket(name, position);
    if (close == std::string::npos) return true;
    const uint64_t index = evaluateIndex(table, name.substr(position + 1, close - position - 1));
    if (index > kMaxWriteIndex) return true;

    // A member that is not an array is replaced by a new one in this hash
    // only; other holders of the old value keep it.
    ObjectRef arrayHolder;
    if (!segment.empty() && current == &root) {
      if (current->kind() != ObjectKind::Hash) return true;
      if (table.findTopLevel(segment, arrayHolder) || !arrayHolder ||
          arrayHolder->kind() != ObjectKind::Array) {
        arrayHolder = ObjectRef::make(Object(ObjectKind::Array));
        table.setTopLevel(segment, arrayHolder);
      }
    } else if (!segment.empty()) {
      if (current->kind() != ObjectKind::Hash) return true;
      ObjectHash& members = current->hash();
      auto found = members.find(segment);
      if (found == members.end()) {
        found = members.emplace(segment, ObjectRef::make(Object(ObjectKind::Array))).first;
      } else if (found->second->kind() != ObjectKind::Array) {
        found->second = ObjectRef::make(Object(ObjectKind::Array));
      }
      arrayHolder = found->second;
    }
    Object& array = segment.empty() ? *current : *arrayHolder;
    if (array.kind() != ObjectKind::Array) return true;
    ObjectArray& elements = array.array();
    const auto slot = static_cast<std::size_t>(index);
    if (elements.size() <= slot) elements.resize(slot + 1);

    // Writing through an index always stores a fresh Object there.
    if (close + 1 == name.size()) {
      ObjectRef fresh = ObjectRef::make(Object(ObjectKind::Scalar));
      elements[slot] = fresh;
      result = std::move(fresh);
      return false;
    }
    const char next = name[close + 1];
    if (next != '[' && next != '.') return true;
    ObjectRef fresh = ObjectRef::make(Object(next == '[' ? ObjectKind::Array : ObjectKind::Hash));
    elements[slot] = fresh;
    holder = std::move(fresh);
    current = holder.get();
    segment.clear();
    position = next == '[' ? close + 1 : close + 2;
  }

  // The final member is created when missing, but its holder is not turned
  // into a hash: a name ending at a member of a non-hash fails.
  if (segment.empty() || current->kind() != ObjectKind::Hash) return true;
  result = memberOrNewIn(table, *current, segment, ObjectKind::Scalar);
  return false;
}

// A write into a top-level variable's own value, held by the variable alone,
// changes nothing held elsewhere; any other write is counted (ValueWrites),
// once the look-up has made what it makes.
void noteWrite(bool topLevel, bool failed, const ObjectRef& result) {
  if (!topLevel || failed || result.useCount() > 2) ValueWrites::note();
}

}  // namespace

bool resolvesWithoutRendering(std::string_view name) {
  return peelReferences(name) == 0 && name.find('[') == std::string_view::npos;
}

bool isAllDigits(const std::string& text) {
  for (const char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// A "[" without its match can only come from an expanded name (the lexer
// closes brackets in identifiers); the scan stops at the end of the text and
// the caller fails the resolution.
std::string::size_type findClosingBracket(std::string_view name, std::string::size_type openPosition) {
  std::string::size_type depth = 1;
  for (auto position = openPosition + 1; position < name.size(); ++position) {
    if (name[position] == '[') {
      ++depth;
    } else if (name[position] == ']' && --depth == 0) {
      return position;
    }
  }
  return std::string::npos;
}

uint64_t readIndexNumber(const std::string& text) {
  constexpr uint64_t kBeyondAnyArray = std::numeric_limits<uint64_t>::max();
  std::string::size_type position = 0;
  while (position < text.size() && isCSpace(text[position])) ++position;
  bool negative = false;
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    negative = text[position] == '-';
    ++position;
  }
  uint64_t value = 0;
  for (; position < text.size() && isDigit(text[position]); ++position) {
    const auto digit = static_cast<uint64_t>(text[position] - '0');
    value = value > (kBeyondAnyArray - digit) / 10 ? kBeyondAnyArray : value * 10 + digit;
  }
  return negative && value != 0 ? kBeyondAnyArray : value;
}

// Errors of the evaluation are ignored: an index that yields no number counts
// as 0. Without a renderer nothing can be evaluated, and such an index is 0 too.
uint64_t evaluateIndex(Symbols& table, const std::string& indexText) {
  if (isAllDigits(indexText)) return readIndexNumber(indexText);
  const TemplateRenderer render = table.renderer();
  if (render == nullptr) return 0;
  std::string output;
  render("@eval(" + indexText + ")", table, output);
  return readIndexNumber(output);
}

// The members of a plain name are what readWalk would cut it into: the
// name after its "${...}" layers, split at every dot ("." alone is one
// member). False when the name needs rendering or holds an index.
bool Symbols::splitPlainName(std::string_view name, MemberPath& members) {
  members.clear();
  if (peelReferences(name) != 0 || name.find('[') != std::string_view::npos) return false;
  if (name == ".") {
    members.emplace_back(name);
    return true;
  }
  std::string_view::size_type start = 0;
  for (;;) {
    const auto dot = name.find('.', start);
    members.emplace_back(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// readWalk over a name already cut at its dots.
//
// Nothing runs during the walk that could release a value (making a deferred
// hash only adds values), so the members on the way are held by their
// holders, and only the result is taken as a handle.
// The walk of lookupMembers and findMembers, inline in both: lookupMembers
// runs for nearly every name a compiled block reads.
[[gnu::always_inline]] inline const ObjectRef* Symbols::walkMembers(const MemberPath& members) {
  if (members.empty()) return nullptr;  // the empty name
  const NearKey* member = members.data();
  const NearKey* const last = member + (members.size() - 1);
  if (member->empty() || root_.kind() != ObjectKind::Hash) return nullptr;
  // The first member is a top-level name, which a macro's parameter may
  // stand in front of.
  const ObjectRef* found;
  const std::size_t bound = parameters_.empty() ? kUnbound : bindingOf(*member);
  if (bound == kUnbound) {
    const ObjectHash& entries = root_.hash();
    const auto entry = entries.findNear(*member);
    if (entry == entries.end()) return nullptr;
    found = &entry->second;
  } else {
    if (!parameters_[bound].present) return nullptr;
    found = &parameters_[bound].value;
  }
  for (;;) {
    const ObjectRef& value = *found;
    if (member == last) return found;
    if (!value || value->kind() != ObjectKind::Hash) return nullptr;
    ++member;
    if (member->empty()) return nullptr;
    const ObjectHash& entries = value->hash();
    const auto entry = entries.findNear(*member);
    if (entry == entries.end()) return nullptr;
    found = &entry->second;
  }
}

bool Symbols::lookupMembers(const MemberPath& members, ObjectRef& result) {
  const ObjectRef* found = walkMembers(members);
  if (found == nullptr) return true;
  result = *found;
  return false;
}

const ObjectRef* Symbols::findMembers(const MemberPath& members) {
  return walkMembers(members);
}

// writeWalk over a name already cut at its dots: every member but the last
// is turned into a hash where it is not one, and made when missing; the last
// is made when missing, in a hash only. A member that is empty fails where
// writeWalk fails, after the same changes.
bool Symbols::lookupMembersForWrite(const MemberPath& members, ObjectRef& result) {
  const bool failed = walkMembersForWrite(members, result);
  noteWrite(members.size() == 1, failed, result);
  return failed;
}

bool Symbols::walkMembersForWrite(const MemberPath& members, ObjectRef& result) {
  if (members.empty()) return true;  // the empty name
  ObjectRef holder;                  // holds `current` unless it is the root
  Object* current = &root_;
  const std::size_t last = members.size() - 1;
  // Members of the root are found behind the parameters bound for macro
  // calls (see topLevelOrNew).
  const auto memberOrNewHere = [&](const NearKey& key, ObjectKind kind) {
    return current == &root_ && !parameters_.empty() && bindingOf(key) != kUnbound
               ? topLevelOrNew(key.text(), kind)
               : memberOrNewNear(current->hash(), key, kind);
  };
  for (std::size_t i = 0; i < last; ++i) {
    if (members[i].empty()) return true;
    if (current->kind() != ObjectKind::Hash) current->reset(ObjectKind::Hash);
    holder = memberOrNewHere(members[i], ObjectKind::Hash);
    current = holder.get();
  }
  if (members[last].empty() || current->kind() != ObjectKind::Hash) return true;
  result = memberOrNewHere(members[last], ObjectKind::Scalar);
  return false;
}

bool Symbols::lookup(const std::string& name, ObjectRef& result) {
  // Most names need no rendering: they are peeled and walked where they lie.
  std::string_view peeled = name;
  const int state = peelReferences(peeled);
  if (state < 0) return true;
  if (state == 0) return readWalk(*this, peeled, result);
  std::string resolved(peeled);
  if (applyDollarRules(*this, resolved)) return true;
  return readWalk(*this, resolved, result);
}

bool Symbols::lookupForWrite(const std::string& name, ObjectRef& result) {
  std::string resolved = name;
  const bool failed = applyDollarRules(*this, resolved) || writeWalk(*this, resolved, result);
  noteWrite(resolved == "." || resolved.find_first_of(".[") == std::string::npos, failed, result);
  return failed;
}

}  // namespace KIV
