/*
 * Builds the compliance text of a configuration: format picks one of two line templates by whether
 * CBWH is empty, and fill substitutes the placeholders in each line.
 */
#include "game/sdk/startup_settings.h"

#include "game/sdk/sdk_records.h"

namespace valkor {

namespace {

// One line with every placeholder replaced, scanning the template once from left to right.
std::string fill(const std::string& line, const AppConfig& c) {
  const std::pair<const char*, const std::string*> values[] = {
      {"{ZZQR}", &c.ZZQR}, {"{RZDJNum}", &c.RZDJNum}, {"{CBDW}", &c.CBDW},
      {"{SPWH}", &c.SPWH}, {"{CBWH}", &c.CBWH},
  };
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    bool replaced = false;
    if (line[i] == '{') {
      for (auto& [name, value] : values) {
        std::string_view n(name);
        if (line.compare(i, n.size(), n) == 0) {
          // The value goes straight to the output and i skips the placeholder, so a ZZQR of
          // "{CBDW}" stays as written.
          out += *value;
          i += n.size();
          replaced = true;
          break;
        }
      }
    }
    // Copies a single character, so an unknown name such as "{X}" survives with its braces.
    if (!replaced) out += line[i++];
  }
  return out;
}

}  // namespace

std::string ComplianceTemplate::format(const AppConfig& config) const {
  const auto& lines = config.CBWH.empty() ? withoutPublication : withPublication;
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += fill(lines[i], config);
  }
  return out;
}

}  // namespace valkor
