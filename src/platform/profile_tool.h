#pragma once
// `valkor profile [--profile DIR] list|get KEY|set KEY VALUE [--int|--string]|reset`: inspect and
// edit a profile as a player or a tester would.
//
//   list                 every stored key, one a line: KEY TAB TYPE TAB VALUE, strings written
//                        as JSON strings; TYPE is int, string, or unreadable (a value the game
//                        reads as the default)
//   get KEY              the value the game reads; for a key of the key table that is not set,
//                        its default (with a note on err); an unknown key that is not set is an
//                        error
//   set KEY VALUE        writes VALUE with the key table's type for KEY; a key outside the table
//                        is an integer when VALUE is a plain 32-bit decimal ("-12", "40"), else a
//                        string; --int or --string chooses the type
//   reset                deletes every key: the profile of a fresh install
//
// Returns 0 on success, 1 when the profile cannot be opened, a key is not set, or a write or
// reset fails (a read-only profile, a lock held by another process past `busyTimeout`, a full
// disk; the reason goes to err and nothing is reported as done), 2 for a usage error (an empty
// key included).

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace valkor {

int runProfileTool(const std::filesystem::path& profileDir, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err,
                   std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(2000));

}  // namespace valkor
