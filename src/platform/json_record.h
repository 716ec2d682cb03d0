#pragma once
// Plain records to and from JSON text: one mechanism for the plug-in's messages and the data
// files. A record lists its fields once, in the order they are written, in one of two forms.
//
// Lenient records (the plug-in's messages), every field optional:
//
//   struct Data {
//     std::string id, state;
//     VALKOR_RECORD(id, state)
//   };
//
// A missing (or null) field keeps its default, and a string field also takes a number (its JSON
// text), since senders disagree about quoting numbers.
//
// Content records (the data files), each field marked required or optional, with bounds:
//
//   struct Phase {
//     float Radius = 0;
//     int Damage = 0;
//     std::string label;
//     VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(Radius, record::atLeast(0)),
//                           VALKOR_REQUIRED(Damage, record::between(0, 255)),
//                           VALKOR_OPTIONAL_AS("Label", label, record::nonEmpty()))
//   };
//
// The key is the member's name, or the one given with _AS. A missing required field, a null, a
// value of the wrong type or one out of its bounds is an error naming the field's path within the
// text ("phases[2].Radius must be at least 0, not -5"). A content record may add a check of its
// own: `std::string recordCheck() const`, the problem in words or empty.
//
// Field types: std::string, bool, integers, floating-point numbers, vec2 and vec3 ([x, y] and
// [x, y, z]), nested records, std::vector of any of these (a JSON list), std::map from string
// (a JSON object), std::optional (absent when the field is missing) and ordered_json (any JSON
// value kept as it stands, for a record's own check to judge). Numeric bounds hold for
// every number of a field (each coordinate of a vector, each entry of a list); a count bounds a
// list's or map's entries and a string's length.
//
// Reading never throws: a text that is not a JSON object, or any error above, gives no record and
// an error text. recordFromFile reads a data file whole and names the file in its errors.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/math.h"

namespace valkor {

using ordered_json = nlohmann::ordered_json;

namespace record {

// What a field accepts beyond its type. Rules given together all hold.
struct Rule {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool minExclusive = false;
  size_t minCount = 0;
  size_t maxCount = std::numeric_limits<size_t>::max();

  constexpr Rule operator&(const Rule& o) const {
    Rule r = *this;
    if (o.min > r.min || (o.min == r.min && o.minExclusive)) {
      r.min = o.min;
      r.minExclusive = o.minExclusive;
    }
    if (o.max < r.max) r.max = o.max;
    if (o.minCount > r.minCount) r.minCount = o.minCount;
    if (o.maxCount < r.maxCount) r.maxCount = o.maxCount;
    return r;
  }
  constexpr bool boundsNumbers() const {
    return min != -std::numeric_limits<double>::infinity() ||
           max != std::numeric_limits<double>::infinity();
  }
  // The rule for the entries of a list or map: the numeric bounds, not the count.
  constexpr Rule forEntries() const { return Rule{min, max, minExclusive}; }
};

constexpr Rule atLeast(double v) { return Rule{v}; }
constexpr Rule above(double v) { return Rule{v, std::numeric_limits<double>::infinity(), true}; }
constexpr Rule atMost(double v) { return Rule{-std::numeric_limits<double>::infinity(), v}; }
constexpr Rule between(double lo, double hi) { return Rule{lo, hi}; }
constexpr Rule count(size_t lo, size_t hi = std::numeric_limits<size_t>::max()) {
  Rule r;
  r.minCount = lo;
  r.maxCount = hi;
  return r;
}
constexpr Rule nonEmpty() { return count(1); }

}  // namespace record

namespace record_detail {

inline std::vector<std::string> splitNames(std::string_view list) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view n = list.substr(start, end - start);
    while (!n.empty() && (n.front() == ' ' || n.front() == '\n')) n.remove_prefix(1);
    while (!n.empty() && (n.back() == ' ' || n.back() == '\n')) n.remove_suffix(1);
    out.emplace_back(n);
    start = end + 1;
  }
  return out;
}

// One field of a content record: where it lives, its key, whether it must be present, its rule.
template <class T>
struct Field {
  const char* key;
  T* value;
  bool required;
  record::Rule rule;
};

template <class T, class... Rules>
Field<T> field(const char* key, T& value, bool required, Rules... rules) {
  return Field<T>{key, &value, required, (record::Rule{} & ... & rules)};
}

}  // namespace record_detail

#define VALKOR_RECORD(...)                                                                    \
  auto recordFields() { return std::tie(__VA_ARGS__); }                                        \
  auto recordFields() const { return std::tie(__VA_ARGS__); }                                  \
  static const std::vector<std::string>& recordNames() {                                       \
    static const std::vector<std::string> names = ::valkor::record_detail::splitNames(#__VA_ARGS__); \
    return names;                                                                              \
  }

#define VALKOR_CONTENT_RECORD(...)                                  \
  auto recordSchema() { return std::make_tuple(__VA_ARGS__); }       \
  auto recordSchema() const { return std::make_tuple(__VA_ARGS__); }

#define VALKOR_REQUIRED(member, ...) \
  ::valkor::record_detail::field(#member, member, true __VA_OPT__(, ) __VA_ARGS__)
#define VALKOR_OPTIONAL(member, ...) \
  ::valkor::record_detail::field(#member, member, false __VA_OPT__(, ) __VA_ARGS__)
#define VALKOR_REQUIRED_AS(key, member, ...) \
  ::valkor::record_detail::field(key, member, true __VA_OPT__(, ) __VA_ARGS__)
#define VALKOR_OPTIONAL_AS(key, member, ...) \
  ::valkor::record_detail::field(key, member, false __VA_OPT__(, ) __VA_ARGS__)

template <class R>
concept LenientRecord = requires(R r, const R cr) {
  r.recordFields();
  cr.recordFields();
  R::recordNames();
};

template <class R>
concept ContentRecord = requires(R r, const R cr) {
  r.recordSchema();
  cr.recordSchema();
};

template <class R>
concept JsonRecord = LenientRecord<R> || ContentRecord<R>;

namespace record_detail {

// Calls f(key, value, required, rule) for every field of r, in the listed order.
template <JsonRecord R, class F>
void forEachField(R& r, F&& f) {
  if constexpr (ContentRecord<std::remove_const_t<R>>) {
    std::apply(
        [&](auto... fields) {
          (f(std::string_view(fields.key), *fields.value, fields.required, fields.rule), ...);
        },
        r.recordSchema());
  } else {
    const auto& names = std::remove_const_t<R>::recordNames();
    std::apply(
        [&](auto&... value) {
          size_t i = 0;
          (f(std::string_view(names[i++]), value, false, record::Rule{}), ...);
        },
        r.recordFields());
  }
}

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

inline const char* kindOfJson(const ordered_json& j) {
  switch (j.type()) {
    case ordered_json::value_t::null: return "null";
    case ordered_json::value_t::boolean: return "true or false";
    case ordered_json::value_t::string: return "a string";
    case ordered_json::value_t::array: return "a list";
    case ordered_json::value_t::object: return "an object";
    default: return "a number";
  }
}

// Where the reader is and what went wrong first.
struct Reading {
  bool strict = false;
  std::string path;   // of the value being read: "phases[2].Radius"
  std::string error;  // empty while all is well

  // Records the first problem, said of the value at `path`.
  bool fail(const std::string& problem) {
    if (!error.empty()) return false;
    if (path.empty())
      error = problem;
    else if (strict)
      error = path + " " + problem;
    else
      error = "field \"" + path + "\" has the wrong type";
    return false;
  }
  bool wrongType(const char* wanted, const ordered_json& j) {
    return fail(fmt::format("must be {}, not {}", wanted, kindOfJson(j)));
  }
};

// Appends a key to a path: ".key" for a plain name, ["key"] for any other key and map keys.
inline std::string keyPath(const std::string& path, std::string_view key, bool mapKey) {
  bool plain = !key.empty() && !mapKey;
  for (char c : key)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) plain = false;
  if (plain) return path.empty() ? std::string(key) : path + "." + std::string(key);
  std::string quoted =
      ordered_json(std::string(key)).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  return path + "[" + quoted + "]";
}

inline std::string showNumber(double v) { return fmt::format("{}", v); }

inline bool checkBounds(double v, const record::Rule& rule, Reading& rd) {
  bool low = rule.minExclusive ? !(v > rule.min) : !(v >= rule.min);
  bool high = !(v <= rule.max);
  if (!low && !high) return true;
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::string want;
  if (rule.min != -inf && rule.max != inf && !rule.minExclusive)
    want = fmt::format("{}..{}", showNumber(rule.min), showNumber(rule.max));
  else if (rule.min != -inf && rule.max != inf)
    want = fmt::format("above {} and at most {}", showNumber(rule.min), showNumber(rule.max));
  else if (rule.min != -inf)
    want = rule.minExclusive ? (rule.min == 0 ? std::string("positive") : "above " + showNumber(rule.min))
                             : "at least " + showNumber(rule.min);
  else
    want = "at most " + showNumber(rule.max);
  return rd.fail(fmt::format("must be {}, not {}", want, showNumber(v)));
}

// `one` and `many` name what is counted: "entry" and "entries", "character" and "characters".
inline bool checkCount(size_t n, const record::Rule& rule, Reading& rd, const char* one,
                       const char* many) {
  if (n >= rule.minCount && n <= rule.maxCount) return true;
  constexpr size_t unbounded = std::numeric_limits<size_t>::max();
  if (rule.minCount == 1 && rule.maxCount == unbounded) return rd.fail("must not be empty");
  if (rule.maxCount == unbounded)
    return rd.fail(fmt::format("needs at least {} {}, not {}", rule.minCount,
                               rule.minCount == 1 ? one : many, n));
  return rd.fail(fmt::format("needs {}..{} {}, not {}", rule.minCount, rule.maxCount, many, n));
}

template <class R>
concept HasRecordCheck = requires(const R r) {
  { r.recordCheck() } -> std::convertible_to<std::string>;
};

template <JsonRecord R>
bool readRecord(const ordered_json& j, R& out, Reading& rd);

template <class T>
bool readValue(const ordered_json& j, T& out, const record::Rule& rule, Reading& rd) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (j.is_string()) {
      out = j.get_ref<const std::string&>();
    } else if (j.is_number() && !rd.strict) {
      out = j.dump();
    } else {
      return rd.wrongType("a string", j);
    }
    return checkCount(out.size(), rule, rd, "character", "characters");
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return rd.wrongType("true or false", j);
    out = j.get<bool>();
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    using L = std::numeric_limits<T>;
    if (!j.is_number()) return rd.wrongType("a whole number", j);
    double asDouble = j.get<double>();
    if (j.is_number_float() && (!std::isfinite(asDouble) || asDouble != std::trunc(asDouble)))
      return rd.fail(fmt::format("must be a whole number, not {}", showNumber(asDouble)));
    if (rule.boundsNumbers() && !checkBounds(asDouble, rule, rd)) return false;
    // A value beyond the type is out of the type's own bounds.
    const record::Rule typeRange = record::between(double(L::min()), double(L::max()));
    if (j.is_number_unsigned()) {
      auto v = j.get<uint64_t>();
      if (v > static_cast<uint64_t>(L::max())) return checkBounds(asDouble, typeRange, rd);
      out = static_cast<T>(v);
    } else if (j.is_number_integer()) {
      auto v = j.get<int64_t>();
      if (v < static_cast<int64_t>(L::min()) ||
          (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(L::max())))
        return checkBounds(asDouble, typeRange, rd);
      out = static_cast<T>(v);
    } else {
      if (asDouble < static_cast<double>(L::min()) || asDouble > static_cast<double>(L::max()))
        return checkBounds(asDouble, typeRange, rd);
      out = static_cast<T>(asDouble);
    }
    return true;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) return rd.wrongType("a number", j);
    double v = j.get<double>();
    if (rule.boundsNumbers() && !checkBounds(v, rule, rd)) return false;
    out = static_cast<T>(v);
    return true;
  } else if constexpr (std::is_same_v<T, vec3> || std::is_same_v<T, vec2>) {
    constexpr size_t n = std::is_same_v<T, vec3> ? 3 : 2;
    const char* shape = n == 3 ? "[x, y, z]" : "[x, y]";
    if (!j.is_array() || j.size() != n ||
        !std::all_of(j.begin(), j.end(), [](const ordered_json& c) { return c.is_number(); }))
      return rd.fail(fmt::format("must be {} numbers {}", n, shape));
    float c[3] = {};
    for (size_t i = 0; i < n; ++i) {
      double v = j[i].get<double>();
      if (rule.boundsNumbers() && !checkBounds(v, rule, rd)) return false;
      c[i] = static_cast<float>(v);
    }
    if constexpr (n == 3)
      out = vec3{c[0], c[1], c[2]};
    else
      out = vec2{c[0], c[1]};
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) return rd.wrongType("a list", j);
    if (!checkCount(j.size(), rule, rd, "entry", "entries")) return false;
    T list;
    list.reserve(j.size());
    std::string at = rd.path;
    for (size_t i = 0; i < j.size(); ++i) {
      rd.path = fmt::format("{}[{}]", at, i);
      typename T::value_type v{};
      if (!readValue(j[i], v, rule.forEntries(), rd)) return false;
      list.push_back(std::move(v));
    }
    rd.path = at;
    out = std::move(list);
    return true;
  } else if constexpr (IsStringMap<T>::value) {
    if (!j.is_object()) return rd.wrongType("an object", j);
    if (!checkCount(j.size(), rule, rd, "entry", "entries")) return false;
    T map;
    std::string at = rd.path;
    for (auto it = j.begin(); it != j.end(); ++it) {
      rd.path = keyPath(at, it.key(), true);
      typename T::mapped_type v{};
      if (!readValue(it.value(), v, rule.forEntries(), rd)) return false;
      map[it.key()] = std::move(v);
    }
    rd.path = at;
    out = std::move(map);
    return true;
  } else if constexpr (std::is_same_v<T, ordered_json>) {
    out = j;
    return true;
  } else if constexpr (IsOptional<T>::value) {
    typename T::value_type v{};
    if (!readValue(j, v, rule, rd)) return false;
    out = std::move(v);
    return true;
  } else if constexpr (JsonRecord<T>) {
    T r{};
    if (!readRecord(j, r, rd)) return false;
    out = std::move(r);
    return true;
  } else {
    static_assert(sizeof(T) == 0, "unsupported record field type");
  }
}

// Reads every field of `out` from the object `j`; on an error `out` may be partly read.
template <JsonRecord R>
bool readRecord(const ordered_json& j, R& out, Reading& rd) {
  if (!j.is_object()) {
    if (rd.path.empty()) return rd.fail(fmt::format("must be a JSON object, not {}", kindOfJson(j)));
    return rd.wrongType("an object", j);
  }
  bool strictBefore = rd.strict;
  rd.strict = ContentRecord<R>;
  std::string at = rd.path;
  bool ok = true;
  forEachField(out, [&](std::string_view key, auto& value, bool required, const record::Rule& rule) {
    if (!ok) return;
    using T = std::remove_reference_t<decltype(value)>;
    rd.path = keyPath(at, key, false);
    auto it = j.find(key);
    bool absent = it == j.end() || (!rd.strict && it->is_null());
    if (absent) {
      if (required) ok = rd.fail("is missing");
      if constexpr (IsOptional<T>::value) value.reset();
      return;
    }
    ok = readValue(*it, value, rule, rd);
  });
  rd.path = at;
  if constexpr (HasRecordCheck<R>) {
    if (ok) {
      std::string problem = out.recordCheck();
      if (!problem.empty()) {
        if (rd.error.empty()) rd.error = at.empty() ? problem : at + ": " + problem;
        ok = false;
      }
    }
  }
  rd.strict = strictBefore;
  return ok;
}

template <class T>
ordered_json writeValue(const T& v) {
  if constexpr (std::is_same_v<T, vec3>) {
    return ordered_json::array({v.x, v.y, v.z});
  } else if constexpr (std::is_same_v<T, vec2>) {
    return ordered_json::array({v.x, v.y});
  } else if constexpr (IsVector<T>::value) {
    ordered_json a = ordered_json::array();
    for (const auto& e : v) a.push_back(writeValue(e));
    return a;
  } else if constexpr (IsStringMap<T>::value) {
    ordered_json o = ordered_json::object();
    for (const auto& [k, e] : v) o[k] = writeValue(e);
    return o;
  } else if constexpr (IsOptional<T>::value) {
    return v ? writeValue(*v) : ordered_json();
  } else if constexpr (JsonRecord<T>) {
    ordered_json o = ordered_json::object();
    forEachField(v, [&](std::string_view key, const auto& value, bool, const record::Rule&) {
      using V = std::remove_cvref_t<decltype(value)>;
      if constexpr (IsOptional<V>::value)
        if (!value) return;
      o[std::string(key)] = writeValue(value);
    });
    return o;
  } else {
    return ordered_json(v);
  }
}

}  // namespace record_detail

// The record as a JSON object, fields in the listed order; an absent optional is left out.
template <JsonRecord R>
ordered_json toJson(const R& r) {
  return record_detail::writeValue(r);
}

// Compact JSON text; invalid UTF-8 in a string is replaced rather than thrown on.
template <JsonRecord R>
std::string toJsonText(const R& r) {
  return toJson(r).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

template <JsonRecord R>
std::optional<R> recordFromJson(const ordered_json& j, std::string* error = nullptr) {
  R r{};
  record_detail::Reading rd;
  rd.strict = ContentRecord<R>;
  if (!record_detail::readRecord(j, r, rd)) {
    if (error) *error = rd.error;
    return std::nullopt;
  }
  return r;
}

// The first member of the object `j` that the record does not list; empty when every member is
// one of its fields (for files where a misspelt key must not pass as a missing optional one).
template <JsonRecord R>
std::string unknownMember(const ordered_json& j) {
  if (!j.is_object()) return {};
  R r{};
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    record_detail::forEachField(r, [&](std::string_view key, auto&, bool, const record::Rule&) {
      known = known || key == it.key();
    });
    if (!known) return it.key();
  }
  return {};
}

// Parses JSON text; nesting deeper than a record needs is dropped while parsing.
inline std::optional<ordered_json> parseJsonText(std::string_view text, std::string* error = nullptr,
                                                 int maxDepth = 32) {
  ordered_json::parser_callback_t cb = [maxDepth](int depth, ordered_json::parse_event_t,
                                                  ordered_json&) { return depth <= maxDepth; };
  ordered_json j = ordered_json::parse(text.begin(), text.end(), cb, false);
  if (j.is_discarded()) {
    if (error) *error = "not valid JSON";
    return std::nullopt;
  }
  return j;
}

template <JsonRecord R>
std::optional<R> parseRecord(std::string_view text, std::string* error = nullptr) {
  auto j = parseJsonText(text, error);
  if (!j) return std::nullopt;
  return recordFromJson<R>(*j, error);
}

// Reads a data file as a record. Every error names the file: "cannot open <file>", "<file> is
// not valid JSON", "<file>: phases[2].Radius must be at least 0, not -5".
template <JsonRecord R>
std::optional<R> recordFromFile(const std::string& file, std::string* error = nullptr) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + file;
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = "cannot read " + file;
    return std::nullopt;
  }
  std::string why;
  auto j = parseJsonText(text, &why);
  if (!j) {
    if (error) *error = file + " is " + why;
    return std::nullopt;
  }
  auto r = recordFromJson<R>(*j, &why);
  if (!r && error) *error = file + ": " + why;
  return r;
}

}  // namespace valkor
