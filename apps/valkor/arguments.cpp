/*
 * Builds option checks for the command line. A check hands back an empty string to accept a value
 * and a message to refuse it.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <fmt/format.h>

#include "commands.h"
#include "platform/http.h"

namespace valkor {

CLI::Validator seedNumber() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        uint64_t v = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // Parsing into an unsigned type takes no sign, so "-1" is refused instead of wrapping;
        // "12x" stops before the end, and 2^64 sets an out-of-range error.
        if (s.empty() || ec != std::errc() || p != s.data() + s.size())
          return fmt::format("{} is not a whole number from 0 to {}", s, UINT64_MAX);
        return {};
      },
      "0 to 2^64-1");
}

CLI::Validator seconds(bool allowZero) {
  return CLI::Validator(
      [allowZero](std::string& s) -> std::string {
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        bool whole = !s.empty() && end == s.c_str() + s.size();
        // strtod also reads "nan" and "inf". NaN compares false with both bounds, so without the
        // isfinite test it would pass as a valid time.
        if (!whole || !std::isfinite(v) || v < 0 || (v == 0 && !allowZero) || v > kMaxSeconds)
          return fmt::format("{} is not a number of seconds {} {:g}", s, allowZero ? "from 0 to" : "above 0 up to",
                             kMaxSeconds);
        return {};
      },
      allowZero ? "SECONDS >= 0" : "SECONDS > 0");
}

void addLegalBaseUrlOption(CLI::App& cmd, std::string& url) {
  cmd.add_option("--legal-base-url", url,
                 "base address of the about screen's legal texts, an http or https address (default: the "
                 "one in the data's startup.json, empty there: nothing is fetched)")
      ->check([](const std::string& u) { return isHttpUrl(u) ? std::string() : std::string("must be an http or https address"); });
}

}  // namespace valkor
