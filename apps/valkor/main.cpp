// valkor: the command a user runs. `valkor match` plays a headless battle-royale match as host and
// prints its timeline; `valkor join` watches a hosted match as a client.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Valkor — the game logic of a battle-royale shooter, run headless.\n"
               "Every match is a networked game: `match` hosts one, `join` watches one as a client;\n"
               "`replay` and `report` show a recorded one."};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string(VALKOR_VERSION));

  int exitCode = 0;
  valkor::addMatchCommand(app, exitCode);
  valkor::addJoinCommand(app, exitCode);
  valkor::addServerCommand(app, exitCode);
  valkor::addSessionCommand(app, exitCode);
  valkor::addMenuCommand(app, exitCode);
  valkor::addProfileCommand(app, exitCode);
  valkor::addReplayCommand(app, exitCode);
  valkor::addReportCommand(app, exitCode);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here with 0; every usage error is 2, whatever the parser's own code.
    return app.exit(e) == 0 ? 0 : 2;
  }
  return exitCode;
}
