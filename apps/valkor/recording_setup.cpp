/*
 * Prepares sessions for recording and decides whether a recording can be used with the program and
 * content at hand. The protocol version and content hashes that makeRecordingHeader() stores are
 * the ones loadCheckedRecording() compares later, so the two must stay in step.
 */
#include "recording_setup.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "net/network_manager.h"

namespace valkor {

void recordFromFirstFrame(SessionOptions& so, bool paced) {
  std::unique_ptr<FrameClock> inner;
  if (paced)
    inner = std::make_unique<SteadyClock>();
  else
    inner = std::make_unique<ManualClock>(1.0 / 60.0);
  auto clock = std::make_shared<RecordingClock>(std::move(inner));
  // The session and the recorder must share this one clock object; the lambda's copy of the
  // pointer keeps it alive until the world is made.
  so.clock = clock;
  so.onWorld = [clock](World& w) { Recorder::install(w, clock); };
}

bool makeRecordingHeader(World& w, const std::string& dataDir, bool host, uint64_t seed,
                         std::vector<std::pair<std::string, std::string>> options, RecordingHeader& out,
                         std::string& error) {
  // Clears whatever the caller passed in. After a failed hash the header stays partly filled and
  // must not be used.
  out = RecordingHeader{};
  out.protocolVersion = kProtocolVersion;
  out.hostRecording = host;
  out.seed = seed;
  if (!hashContentFiles(dataDir, out.contentHashes, error)) return false;
  out.options = std::move(options);
  // Without a game manager the user's id and name keep their defaults, and the header still counts
  // as made.
  if (GameManager* gm = Valkor::of(w).gameManager.get()) {
    out.userId = gm->UserID;
    out.userName = gm->UserName;
  }
  return true;
}

bool loadCheckedRecording(const std::string& file, const std::string& dataDir, Recording& out, std::string& error) {
  if (!loadRecording(file, out, error)) return false;
  // Checked before hashing, so a protocol mismatch is reported without reading the content files.
  if (out.header.protocolVersion != kProtocolVersion) {
    error = fmt::format("{}: recorded with network protocol {}, this program speaks {}", file,
                        out.header.protocolVersion, kProtocolVersion);
    return false;
  }
  ContentHashes here;
  if (!hashContentFiles(dataDir, here, error)) return false;
  std::vector<std::string> diff = contentDifferences(out.header.contentHashes, here);
  if (!diff.empty()) {
    error = fmt::format("{}: recorded with other content; these files of {} differ: {}", file, dataDir,
                        fmt::join(diff, ", "));
    return false;
  }
  return true;
}

}  // namespace valkor
