#pragma once
// Replays a recording (net/recording.h): a client world with a manual clock steps through exactly
// the recorded frames. Each recorded message goes straight to the client's dispatch (no transport,
// no latency), whatever the client sends is dropped, and the connection never times out: it ends
// when the recording says so. A recording of a join answers the client's plug-in queries and
// delivers its plug-in messages as recorded; a host recording plays as a joined client would see
// it, with the plug-in the caller gives (a joined client's own stand-in).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/session/session.h"
#include "net/recording.h"

namespace valkor {

using ContentHashes = std::vector<std::pair<std::string, uint64_t>>;

// One hash (FNV-1a, 64 bits) per regular file under `dir`, by its path inside it, sorted by path.
// False with `error` when the directory cannot be read.
bool hashContentFiles(const std::string& dir, ContentHashes& out, std::string& error);
// The files whose content differs between a recording and this content: changed, missing here,
// or only here, sorted. Empty when they agree.
std::vector<std::string> contentDifferences(const ContentHashes& recorded, const ContentHashes& here);

// A frame clock told each step before the frame runs.
class ReplayClock final : public FrameClock {
 public:
  double nextFrameSeconds() override { return next_; }
  void setNext(double s) { next_ = s; }

 private:
  double next_ = 0;
};

class Replay {
 public:
  // `plugin` null: the recorded plug-in answers (join recordings). The recording must stay alive
  // as long as the replay.
  Replay(const ContentData& content, const Recording& recording, std::shared_ptr<PluginBridge> plugin = nullptr);
  ~Replay();

  Session& session() { return *session_; }
  World& world() { return session_->world(); }
  const Recording& recording() const { return rec_; }

  // Steps the next recorded frame; false when none is left.
  bool step();
  bool done() const { return next_ >= rec_.frames.size(); }
  size_t framesStepped() const { return next_; }
  size_t frameCount() const { return rec_.frames.size(); }
  // The server events recorded up to the frames stepped so far.
  std::vector<ServerEvent> serverEventsSoFar() const;
  // Steps where the replay went its own way: a game step other than the recorded one, a plug-in
  // query beyond the recorded answers. 0 for a faithful replay.
  uint64_t divergences() const;
  // Why the recorded connection ended ("time limit" while it had not).
  std::string endReason();

  struct Feed;
  class Downloads;

 private:
  const Recording& rec_;
  std::shared_ptr<ReplayClock> clock_;
  std::shared_ptr<class ReplayPlugin> recordedPlugin_;
  Feed* feed_ = nullptr;
  std::shared_ptr<Downloads> downloads_;
  std::unique_ptr<Session> session_;
  size_t next_ = 0;
  uint64_t gameSteps_ = 0;
};

}  // namespace valkor
