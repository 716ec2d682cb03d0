#pragma once
// Plain records to and from JSON text. A record lists its fields once, in the order they are
// written:
//
//   struct Data {
//     std::string id, state;
//     VALKOR_RECORD(id, state)
//   };
//
// Fields may be std::string, bool, integers and floating-point numbers. Reading never throws: a
// text that is not a JSON object, or a field of the wrong kind, gives no record and an error
// text; a missing (or null) field keeps its default. A string field also takes a number (its
// JSON text), since senders disagree about quoting numbers.

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace valkor {

using ordered_json = nlohmann::ordered_json;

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

template <class T>
bool readField(const ordered_json& j, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (j.is_string()) {
      out = j.get_ref<const std::string&>();
      return true;
    }
    if (j.is_number()) {
      out = j.dump();
      return true;
    }
    return false;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    using L = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
      auto v = j.get<uint64_t>();
      if (v > static_cast<uint64_t>(L::max())) return false;
      out = static_cast<T>(v);
      return true;
    }
    if (j.is_number_integer()) {
      auto v = j.get<int64_t>();
      if (v < static_cast<int64_t>(L::min()) || v > static_cast<int64_t>(L::max())) return false;
      out = static_cast<T>(v);
      return true;
    }
    if (j.is_number_float()) {
      double v = j.get<double>();
      if (!std::isfinite(v) || v != std::trunc(v) || v < static_cast<double>(L::min()) ||
          v > static_cast<double>(L::max()))
        return false;
      out = static_cast<T>(v);
      return true;
    }
    return false;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) return false;
    out = j.get<T>();
    return true;
  } else {
    static_assert(sizeof(T) == 0, "unsupported record field type");
  }
}

}  // namespace record_detail

#define VALKOR_RECORD(...)                                                                    \
  auto recordFields() { return std::tie(__VA_ARGS__); }                                        \
  auto recordFields() const { return std::tie(__VA_ARGS__); }                                  \
  static const std::vector<std::string>& recordNames() {                                       \
    static const std::vector<std::string> names = ::valkor::record_detail::splitNames(#__VA_ARGS__); \
    return names;                                                                              \
  }

template <class R>
concept JsonRecord = requires(R r, const R cr) {
  r.recordFields();
  cr.recordFields();
  R::recordNames();
};

template <JsonRecord R>
ordered_json toJson(const R& r) {
  ordered_json j = ordered_json::object();
  const auto& names = R::recordNames();
  std::apply(
      [&](const auto&... field) {
        size_t i = 0;
        ((j[names[i++]] = field), ...);
      },
      r.recordFields());
  return j;
}

// Compact JSON text; invalid UTF-8 in a string is replaced rather than thrown on.
template <JsonRecord R>
std::string toJsonText(const R& r) {
  return toJson(r).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

template <JsonRecord R>
std::optional<R> recordFromJson(const ordered_json& j, std::string* error = nullptr) {
  if (!j.is_object()) {
    if (error) *error = "not a JSON object";
    return std::nullopt;
  }
  R r{};
  const auto& names = R::recordNames();
  std::string bad;
  std::apply(
      [&](auto&... field) {
        size_t i = 0;
        auto one = [&](auto& f) {
          const std::string& name = names[i++];
          auto it = j.find(name);
          if (it == j.end() || it->is_null() || !bad.empty()) return;
          if (!record_detail::readField(*it, f)) bad = name;
        };
        (one(field), ...);
      },
      r.recordFields());
  if (!bad.empty()) {
    if (error) *error = "field \"" + bad + "\" has the wrong type";
    return std::nullopt;
  }
  return r;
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

}  // namespace valkor
