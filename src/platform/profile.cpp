/*
 * Finds the profile directory and opens a store for it, falling back to memory when the disk
 * cannot be used. The short resolveProfileDir gathers the environment's values and passes them to
 * the long one, which picks among them. openProfile returns a usable store on each path, so
 * callers learn of a fallback only from the log, or from stderr when no log is given.
 */
#include "platform/profile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "platform/sqlite_prefs.h"

namespace valkor {

std::filesystem::path resolveProfileDir(std::string_view override, const char* xdgDataHome,
                                        const char* home) {
  if (!override.empty()) return std::filesystem::path(override);
  if (xdgDataHome && *xdgDataHome) {
    // A relative value is ignored and the choice falls through to home.
    std::filesystem::path x(xdgDataHome);
    if (x.is_absolute()) return x / "valkor";
  }
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "valkor";
  return {};
}

std::filesystem::path resolveProfileDir(std::string_view override) {
  const char* home = std::getenv("HOME");
  std::string fromUserDb;
  if (!home || !*home) {
    long n = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 for no fixed limit, hence the fallback size.
    std::vector<char> buf(n > 0 ? static_cast<size_t>(n) : 16384);
    passwd pw{};
    passwd* res = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir)
      fromUserDb = res->pw_dir;
    home = fromUserDb.c_str();
  }
  return resolveProfileDir(override, std::getenv("XDG_DATA_HOME"), home);
}

std::shared_ptr<Prefs> openProfile(const std::filesystem::path& dir, LogSink log) {
  auto report = [&](std::string_view text) {
    if (log)
      log(LogLevel::Error, text);
    else
      fmt::print(stderr, "error: {}\n", text);
  };
  // An empty path joined with the file name would be a relative path, putting the database in the
  // current directory.
  if (dir.empty()) {
    report("no profile directory is known (set HOME or pass --profile DIR); progress is kept in "
           "memory only and lost at exit");
    return std::make_shared<MemoryPrefs>();
  }
  if (auto p = SqlitePrefs::open(dir / kProfileFileName, log)) {
    if (!p->readOnly()) return p;
    auto copy = std::make_shared<MemoryPrefs>(p->entries());
    std::string text = fmt::format("the profile in {} can be read but not written: {}; this run "
                                   "plays on a copy of its values in memory and keeps nothing",
                                   dir.string(), p->readOnlyReason());
    if (log)
      log(LogLevel::Warning, text);
    else
      fmt::print(stderr, "warning: {}\n", text);
    return copy;
  }
  report(fmt::format("the profile in {} cannot be used; progress is kept in memory only and lost "
                     "at exit",
                     dir.string()));
  return std::make_shared<MemoryPrefs>();
}

}  // namespace valkor
