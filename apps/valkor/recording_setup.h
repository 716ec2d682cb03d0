#pragma once
// The program's side of recordings: a session that records from its first frame, the header of
// its file, and the check that a recording fits the content at hand.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/session/recorder.h"
#include "game/session/replay.h"
#include "game/session/session.h"

namespace valkor {

// Makes the session's clock a recording one (steady when paced, else 1/60 s a frame) and installs
// the recorder on the fresh world.
void recordFromFirstFrame(SessionOptions& so, bool paced);

// The header of a recording made by this world: protocol, content hashes of `dataDir`, the seed,
// the options, the local user's id and name. False with `error` when the data cannot be hashed.
bool makeRecordingHeader(World& w, const std::string& dataDir, bool host, uint64_t seed,
                         std::vector<std::pair<std::string, std::string>> options, RecordingHeader& out,
                         std::string& error);

// Loads a recording and checks it against this program and `dataDir`; false with a message for
// the user when it is unreadable, of another protocol or made with other content.
bool loadCheckedRecording(const std::string& file, const std::string& dataDir, Recording& out, std::string& error);

}  // namespace valkor
