#pragma once
// The player's profile: a directory holding the profile database.

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/prefs.h"

namespace valkor {

// The database file inside a profile directory.
inline constexpr const char* kProfileFileName = "profile.db";

// The profile directory: `override` when not empty (`--profile DIR`), else
// "$XDG_DATA_HOME/valkor" when that variable holds an absolute path, else
// "$HOME/.local/share/valkor" (HOME, or the user database when HOME is unset). Empty when none of
// these is known.
std::filesystem::path resolveProfileDir(std::string_view override = {});
// The same rule over given values (null = unset), for callers that do not read the environment.
std::filesystem::path resolveProfileDir(std::string_view override, const char* xdgDataHome,
                                        const char* home);

// The profile store of a directory. When the database can be neither opened nor replaced, the
// error is logged and an in-memory store is returned, so the game runs (without keeping
// progress) instead of stopping. A database that can be read but not written is said so once in
// the log and its values are copied into an in-memory store: the run sees the stored coins,
// roster and counters, and writes nothing to disk.
std::shared_ptr<Prefs> openProfile(const std::filesystem::path& dir, LogSink log = {});

}  // namespace valkor
