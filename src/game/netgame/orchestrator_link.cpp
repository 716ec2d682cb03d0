/*
 * Drives the server's dealings with the orchestrator from the frame loop without blocking it: a
 * request is started on one frame and its result looked at on a later one. The ready call is
 * repeated until one succeeds; then come health pings and polls of the server record, and at last
 * the shutdown call. WaitForAllocation on the dedicated manager is raised at the start and lowered
 * by the allocation.
 */
#include "game/netgame/orchestrator_link.h"

#include <charconv>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/utf8.h"
#include "game/core/valkor.h"
#include "game/netgame/dedicated_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/server_log.h"
#include "platform/http.h"

namespace valkor {

namespace {

// Labels are JSON strings, so the number is parsed from text and must fill all of it: "12" gives
// 12, while "12x", "" or a value outside lo to hi returns false and leaves out unchanged.
bool readInt(const nlohmann::json& labels, const char* key, int lo, int hi, int& out) {
  auto it = labels.find(key);
  if (it == labels.end() || !it->is_string()) return false;
  const std::string& s = it->get_ref<const std::string&>();
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

std::shared_ptr<HttpTransfer> OrchestratorLink::post(const std::string& path, float timeout) {
  HttpRequest r;
  r.url = BaseUrl + path;
  r.method = "POST";
  r.body = "{}";
  r.timeoutSeconds = timeout;
  r.maxBytes = 64 * 1024;
  return httpGet(world(), std::move(r));
}

void OrchestratorLink::onStart() {
  if (DedicatedManager* d = Valkor::of(world()).dedicatedManager.get()) d->WaitForAllocation = true;
}

void OrchestratorLink::Shutdown() {
  // A repeated call is ignored. Before the ready call was taken no request is sent; the link is
  // simply done, which stops onFrame.
  if (shutdownCall_ || !ready) {
    if (!ready) done = true;
    return;
  }
  shutdownCall_ = post("/shutdown", 5);
}

void OrchestratorLink::readAllocation(const std::string& body) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    world().log().warning("the game server record is not JSON");
    return;
  }
  auto status = j.find("status");
  if (status == j.end() || !status->is_object()) return;
  auto state = status->find("state");
  if (state == status->end() || !state->is_string() || state->get<std::string>() != "Allocated") return;
  allocated = true;
  Valkor& v = Valkor::of(world());
  DedicatedManager* d = v.dedicatedManager.get();
  nlohmann::json labels = nlohmann::json::object();
  // Both spellings of the key are read; if both hold labels, the second one wins.
  for (const char* meta : {"objectMeta", "object_meta"})
    if (auto m = j.find(meta); m != j.end() && m->is_object())
      if (auto l = m->find("labels"); l != m->end() && l->is_object()) labels = *l;
  int value = 0;
  if (d && readInt(labels, "valkor/min-players", 0, 64, value)) d->MinimumPlayer = value;
  if (d && readInt(labels, "valkor/level", 0, 99, value)) {
    GameNetwork* net = v.gameNetwork.get();
    // SceneStartIndex changes only when the network accepts the level, so the two stay in step.
    if (net && net->SetHostedLevel(value)) d->SceneStartIndex = value;
  }
  ServerLog::write(world(), "Allocated");
  // Lowered last, once the labels are applied, so the lobby does not start with the old minimum or
  // level.
  if (d) d->WaitForAllocation = false;
}

void OrchestratorLink::onFrame() {
  if (failed || done) return;
  Valkor& v = Valkor::of(world());
  DedicatedManager* d = v.dedicatedManager.get();
  GameNetwork* net = v.gameNetwork.get();
  double t = now();

  // Once the shutdown is asked for, pings and polls stop and only the end of that call counts.
  if (shutdownCall_) {
    if (shutdownCall_->isDone) done = true;
    return;
  }
  if (!ready) {
    if (readyCall_ && readyCall_->isDone) {
      if (readyCall_->succeeded) {
        ready = true;
        ServerLog::write(world(), "Ready");
        nextHealth_ = t;
        nextPoll_ = t;
      } else {
        world().log().warning("the orchestrator did not take the ready call: " + readyCall_->error);
      }
      readyCall_.reset();
    }
    if (ready) return;
    if (!net || !net->IsInLobbyScene()) return;
    // The timeout runs from the first frame in the lobby scene, so loading time before it does not
    // count.
    if (firstReady_ < 0) firstReady_ = t;
    if (t - firstReady_ > ReadyTimeout) {
      failed = true;
      ServerLog::write(world(), fmt::format("The orchestrator did not answer within {:g} s", ReadyTimeout));
      return;
    }
    if (!readyCall_ && t >= nextReady_) {
      // The call's timeout equals the retry spacing, and the 0.1 s floor keeps a ReadyRetry of 0
      // from posting without pause.
      readyCall_ = post("/ready", std::max(0.1f, ReadyRetry));
      nextReady_ = t + std::max(0.1f, ReadyRetry);
    }
    return;
  }

  if (t >= nextHealth_) {
    healthCall_ = post("/health", HealthTimeout);
    nextHealth_ = t + (HealthInterval > 0 ? HealthInterval : 2);
  }
  if (!allocated) {
    // A finished poll is read before a new one may start, so one poll runs at a time and none
    // follows the allocation.
    if (pollCall_ && pollCall_->isDone) {
      if (pollCall_->succeeded) readAllocation(pollCall_->text());
      pollCall_.reset();
    }
    if (!allocated && !pollCall_ && t >= nextPoll_) {
      HttpRequest r;
      r.url = BaseUrl + "/gameserver";
      r.timeoutSeconds = 1;
      r.maxBytes = 256 * 1024;
      pollCall_ = httpGet(world(), std::move(r));
      nextPoll_ = t + (PollInterval > 0 ? PollInterval : 1);
    }
  }
  if (d && d->idle && d->matchesOver > 0) Shutdown();
}

}  // namespace valkor
