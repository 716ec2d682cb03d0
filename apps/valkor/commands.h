#pragma once
// The subcommands of the program. Each registers its options and the function that runs it;
// `exitCode` receives the result.

#include <CLI/CLI.hpp>

#include <string>

namespace valkor {

void addMatchCommand(CLI::App& app, int& exitCode);
void addJoinCommand(CLI::App& app, int& exitCode);
void addServerCommand(CLI::App& app, int& exitCode);
void addProfileCommand(CLI::App& app, int& exitCode);
void addReplayCommand(CLI::App& app, int& exitCode);
void addReportCommand(CLI::App& app, int& exitCode);
void addSessionCommand(CLI::App& app, int& exitCode);
void addMenuCommand(CLI::App& app, int& exitCode);

// The data directory: --data, else $VALKOR_DATA, else the one the program was built with.
std::string defaultDataDir();

// Checks of numbers given on the command line: a value that is not a number of the kind, or out of
// its range, is refused with a message (a usage error) instead of wrapping or running unbounded.
// A seed: a whole number from 0 to 2^64-1.
CLI::Validator seedNumber();
// Seconds: a finite number above 0 (or from 0, with allowZero) and at most kMaxSeconds.
inline constexpr double kMaxSeconds = 1e7;
CLI::Validator seconds(bool allowZero);

// --legal-base-url into `url`: the base address of the about screen's legal texts, http or https.
void addLegalBaseUrlOption(CLI::App& cmd, std::string& url);

}  // namespace valkor
