#pragma once
// The ways a profile database that holds values stops taking writes, as a table for the store's
// and the profile tool's tests. Run the writes under WithoutFileOverride (file_rights.h), so that
// the read-only cases hold for a test running as root too.

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/prefs.h"

namespace valkor::test {

struct UnwritableProfile {
  const char* name;
  WriteStatus::Code code;  // what a write then reports
  const char* reason;      // a fragment of the reason it gives
  // Makes the condition for the database `file`; the returned function lifts it.
  std::function<std::function<void()>(const std::filesystem::path& file)> make;
};

// A read-only file, a read-only directory, a write lock held by another connection.
const std::vector<UnwritableProfile>& unwritableProfiles();

}  // namespace valkor::test
