/*
 * Registers the profile subcommand, which resolves the directory and hands the collected words to
 * the profile tool, whose result becomes the exit code.
 */
#include <iostream>

#include "commands.h"
#include "platform/profile.h"
#include "platform/profile_tool.h"

namespace valkor {

void addProfileCommand(CLI::App& app, int& exitCode) {
  struct Args {
    std::string profile;
    std::vector<std::string> words;
  };
  // Shared with the callback, because parsing fills these fields after this function has returned.
  auto args = std::make_shared<Args>();
  CLI::App* cmd = app.add_subcommand("profile", "Inspect or edit a player profile: list | get KEY | set KEY VALUE | reset");
  cmd->add_option("--profile", args->profile, "profile directory (default: $XDG_DATA_HOME/valkor or ~/.local/share/valkor)");
  cmd->add_option("action", args->words, "list | get KEY | set KEY VALUE [--int|--string] | reset")->required();
  cmd->allow_extras();
  cmd->callback([args, cmd, &exitCode] {
    std::vector<std::string> words = args->words;
    // Options the parser does not know, such as --int, end up in remaining() and go last: "set K
    // --int 5" becomes set, K, 5, --int.
    for (auto& extra : cmd->remaining()) words.push_back(extra);
    auto dir = resolveProfileDir(args->profile);
    if (dir.empty()) {
      std::cerr << "valkor profile: no profile directory: set --profile, $XDG_DATA_HOME or $HOME\n";
      exitCode = 2;
      return;
    }
    exitCode = runProfileTool(dir, words, std::cout, std::cerr);
  });
}

}  // namespace valkor
