#pragma once
// The subcommands of the program. Each registers its options and the function that runs it;
// `exitCode` receives the result.

#include <CLI/CLI.hpp>

#include <string>

namespace valkor {

void addMatchCommand(CLI::App& app, int& exitCode);
void addJoinCommand(CLI::App& app, int& exitCode);
void addProfileCommand(CLI::App& app, int& exitCode);

// The data directory: --data, else $VALKOR_DATA, else the one the program was built with.
std::string defaultDataDir();

}  // namespace valkor
