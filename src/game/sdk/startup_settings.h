#pragma once
// Settings of the build for start-up and the about screen, read from data/startup.json by the
// content code (one set per world; the defaults contact nothing and show nothing):
//   - the compliance text of the loading screen: one template of lines for a channel without a
//     publication number (CBWH) and one for a channel with it;
//   - the publisher table: (name fragment, folder code) pairs tested in order;
//   - the base address of the legal texts (empty: nothing is downloaded);
//   - the folder of the packaged pictures ("AgeSprite/age_<age>.png" below it).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/world.h"

namespace valkor {

struct AppConfig;

struct ComplianceTemplate {
  // Lines with {ZZQR}, {RZDJNum}, {CBDW}, {SPWH} and {CBWH} standing for the configuration's
  // values; any other text is kept as it is.
  std::vector<std::string> withoutPublication;  // two lines
  std::vector<std::string> withPublication;     // three lines

  // The text of a configuration: its lines joined by "\n"; each value is inserted as plain text
  // (a value that looks like a placeholder is not replaced again).
  std::string format(const AppConfig& config) const;
};

struct Publisher {
  std::string fragment;  // part of the company name the plug-in sends
  std::string code;      // the folder of the publisher's legal texts
};

struct StartupSettings {
  ComplianceTemplate compliance;
  std::vector<Publisher> publishers;
  std::string legalBaseUrl;
  std::filesystem::path assetDir;

  static StartupSettings& of(World& w) { return w.state<StartupSettings>(); }
};

}  // namespace valkor
