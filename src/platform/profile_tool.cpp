/*
 * Runs one profile command against the SQLite store and returns an exit code: 0 for success, 1
 * when the profile or the key fails, 2 for a bad command line. The command's shape is checked
 * before the store is opened, so a mistyped command does not touch the database. Results go to
 * out, while errors and notes go to err, which keeps the output fit for scripts. get and set
 * consult the key table so that they follow the type the game reads, and a key outside the table
 * goes by its stored type or the spelling of its value.
 */
#include "platform/profile_tool.h"

#include <charconv>
#include <climits>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/pref_keys.h"
#include "platform/profile.h"
#include "platform/sqlite_prefs.h"

namespace valkor {

namespace {

constexpr const char* kUsage =
    "usage: valkor profile [--profile DIR] list | get KEY | set KEY VALUE [--int|--string] | reset\n";

// Accepts a whole decimal number within 32 bits: "12x", "+5" and "2147483648" give nullopt. With
// canonicalOnly, only the spelling that printing the number would produce is accepted, so storing
// it as an integer loses no characters.
std::optional<int32_t> parseInt32(const std::string& s, bool canonicalOnly) {
  if (s.empty()) return std::nullopt;
  size_t digitsAt = s[0] == '-' ? 1 : 0;
  if (digitsAt == s.size()) return std::nullopt;
  if (canonicalOnly && s[digitsAt] == '0' && (s.size() > digitsAt + 1 || digitsAt == 1))
    return std::nullopt;  // "007", "-0": kept as text unless the key is an integer key
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string quote(const std::string& s) {
  // JSON quoting escapes tabs and line breaks, so each entry of list stays on one line. The
  // replace handler substitutes invalid UTF-8, where the default one would throw.
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int usage(std::ostream& err, const std::string& why) {
  err << "valkor profile: " << why << '\n' << kUsage;
  return 2;
}

}  // namespace

int runProfileTool(const std::filesystem::path& profileDir, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err, std::chrono::milliseconds busyTimeout) {
  if (args.empty()) return usage(err, "a command is required");
  const std::string& cmd = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // Empty means that no flag was given, which set treats differently from either choice.
  std::optional<bool> forceInt;
  // Flags may stand anywhere after the command and are removed before the arguments are counted;
  // if both appear, the last one wins.
  std::erase_if(rest, [&](const std::string& a) {
    if (a == "--int") forceInt = true;
    if (a == "--string") forceInt = false;
    return a == "--int" || a == "--string";
  });
  if (forceInt && cmd != "set") return usage(err, "--int and --string go with set");

  // The number of arguments each command takes, with SIZE_MAX marking an unknown command.
  size_t want = cmd == "list" || cmd == "reset" ? 0 : cmd == "get" ? 1 : cmd == "set" ? 2 : SIZE_MAX;
  if (want == SIZE_MAX) return usage(err, "unknown command \"" + cmd + "\"");
  if (rest.size() != want) return usage(err, cmd + " takes " + std::to_string(want) + " argument(s)");
  if (want > 0 && rest[0].empty()) return usage(err, "a profile key cannot be empty");
  if (profileDir.empty()) {
    err << "valkor profile: no profile directory is known (set HOME or pass --profile DIR)\n";
    return 1;
  }

  auto store = SqlitePrefs::open(profileDir / kProfileFileName,
                                 [&err](LogLevel level, std::string_view text) {
                                   err << toString(level) << ": " << text << '\n';
                                 },
                                 busyTimeout);
  if (!store) {
    err << "valkor profile: the profile in " << profileDir.string() << " cannot be opened\n";
    return 1;
  }

  if (cmd == "list") {
    for (const auto& e : store->entries()) {
      if (!e.readable)
        out << e.key << "\tunreadable\t" << e.stringValue << '\n';
      else if (e.isInt)
        out << e.key << "\tint\t" << e.intValue << '\n';
      else
        out << e.key << "\tstring\t" << quote(e.stringValue) << '\n';
    }
    return 0;
  }

  auto failed = [&](std::string_view what, const WriteStatus& st) {
    err << "valkor profile: " << what << " failed: " << st.reason << '\n';
    return 1;
  };

  if (cmd == "reset") {
    // Counted first, because after deleteAll there is nothing left to count.
    size_t n = store->entries().size();
    if (WriteStatus st = store->deleteAll(); !st) return failed("reset", st);
    out << "profile reset: " << n << " key(s) removed\n";
    return 0;
  }

  const std::string& key = rest[0];
  const pref::KeyInfo* info = pref::findKey(key);

  if (cmd == "get") {
    bool present = store->hasKey(key);
    // A known key that is not set is still answered, with its default; an unknown one has no
    // default to show.
    if (!present && !info) {
      err << "valkor profile: \"" << key << "\" is not set\n";
      return 1;
    }
    // A known key is read as its table type even when the stored value has another type, so the
    // result is what the game would see. For an unknown key, the stored entry decides.
    bool asInt = info ? info->isInt : false;
    if (!info) {
      for (const auto& e : store->entries())
        if (e.key == key) asInt = e.isInt;
    }
    if (asInt) {
      int32_t def = info ? info->intDefault : 0;
      out << store->getInt(key, def) << '\n';
    } else {
      out << store->getString(key, info ? info->stringDefault : std::string_view{}) << '\n';
    }
    if (!present) {
      err << "note: \"" << key << "\" is not set; this is the default the game reads\n";
    } else if (info) {
      // The default printed above could pass for the stored value, so a mismatch of type is
      // pointed out.
      for (const auto& e : store->entries())
        if (e.key == key && (!e.readable || e.isInt != info->isInt))
          err << "note: the stored value of \"" << key << "\" is not "
              << (info->isInt ? "an integer" : "a string") << "; the game reads the default\n";
    }
    return 0;
  }

  // set
  const std::string& value = rest[1];
  // The type comes from the flag first, then the key table, then the value's spelling: for an
  // unknown key "12" is stored as an integer and "007" as a string.
  bool asInt;
  if (forceInt) {
    asInt = *forceInt;
  } else if (info) {
    asInt = info->isInt;
  } else {
    asInt = parseInt32(value, true).has_value();
  }
  if (asInt) {
    // Once an integer is wanted, leading zeros are allowed, so "007" is stored as 7.
    auto v = parseInt32(value, false);
    if (!v) {
      err << "valkor profile: \"" << value << "\" is not a 32-bit integer"
          << (info && info->isInt ? " (\"" + key + "\" is an integer key)" : std::string()) << '\n';
      return 2;
    }
    if (WriteStatus st = store->setInt(key, *v); !st) return failed("writing \"" + key + "\"", st);
    out << key << " = " << *v << " (int)\n";
  } else {
    // Reached only with --string, since the table would otherwise have chosen an integer. The
    // write still goes ahead.
    if (info && info->isInt)
      err << "note: \"" << key << "\" is an integer key; the game reads a string there as "
          << info->intDefault << '\n';
    if (WriteStatus st = store->setString(key, value); !st)
      return failed("writing \"" + key + "\"", st);
    out << key << " = " << quote(value) << " (string)\n";
  }
  if (info && !info->isInt && forceInt && *forceInt)
    err << "note: \"" << key << "\" is a string key; the game reads an integer there as the "
        << "default\n";
  return 0;
}

}  // namespace valkor
