// The server's side of the orchestrator's local REST interface, against a fake sidecar on
// 127.0.0.1: ready once the lobby is hosted, health pings, the allocation with its labels, the
// shutdown after the match; and giving up when the sidecar never takes the ready call.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game/content/content.h"
#include "game/core/valkor.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/dedicated_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/orchestrator_link.h"
#include "game/netgame/server_log.h"
#include "game/session/session.h"
#include "net/memory_transport.h"
#include "support/fake_plugin.h"
#include "support/http_server.h"

namespace valkor {
namespace {

// Builds a dedicated server whose game traffic stays in memory while the orchestrator link talks
// real HTTP to the given base URL. The network is declared before the session, so it is destroyed
// after it. The two raw pointers belong to the world and are valid as long as the session lives.
struct Orchestrated {
  MemoryNetwork network{5};
  std::unique_ptr<Session> server;
  DedicatedManager* dedicated = nullptr;
  OrchestratorLink* link = nullptr;

  explicit Orchestrated(const std::string& baseUrl) {
    SessionOptions o;
    o.name = "server";
    o.headlessPlayer = false;
    o.realtime = true;  // the sidecar answers in real time
    o.plugin = std::make_shared<test::FakePlugin>();
    server = std::make_unique<Session>(content::minimal(), o);
    World& w = server->world();
    WorldScope scope(w);
    // The game's listener is replaced by an in-memory one, so no game port is opened. The lambda
    // captures `this`, so the struct must not move.
    Valkor::of(w).gameNetwork->listenerFactory = [this](std::string&) { return network.listen("server"); };
    SceneObject* host = w.createObject("DedicatedServer");
    // The object has to survive the change from lobby to battle, since the link on it still has to
    // report the shutdown after the match.
    w.dontDestroyOnLoad(host);
    host->addComponent<ServerLog>();
    dedicated = host->addComponent<DedicatedManager>();
    dedicated->Online = false;
    dedicated->AutoRestart = false;
    // No player joins in these tests, so a minimum of 3 keeps the lobby waiting until a test
    // lowers it.
    dedicated->MinimumPlayer = 3;
    // The intervals here and below are fractions of a second because the world runs in real time
    // and the test really waits for them.
    dedicated->UpdateTime = 0.1f;
    dedicated->DisconnectTime = 0.2f;
    dedicated->RestartTime = 0.2f;
    link = host->addComponent<OrchestratorLink>();
    link->BaseUrl = baseUrl;
    link->HealthInterval = 0.3f;
    link->PollInterval = 0.3f;
  }
  World& world() { return server->world(); }
};

TEST(OrchestratorLink, ReadyHealthAllocationAndShutdownInThatOrder) {
  test::LocalHttpServer sidecar;
  sidecar.serve("/ready", "{}", "application/json");
  sidecar.serve("/health", "{}", "application/json");
  sidecar.serve("/shutdown", "{}", "application/json");
  sidecar.serve("/gameserver", R"({"status": {"state": "Scheduled"}})", "application/json");
  // The sidecar is declared before the server and so outlives it; the link never loses its partner
  // during teardown.
  Orchestrated o(sidecar.url(""));
  World& w = o.world();
  WorldScope scope(w);

  ASSERT_TRUE(test::stepUntil(w, [&] { return o.link->ready; }, 10));
  // Not yet allocated: health pings and polls go on, and no match starts even with enough players.
  o.dedicated->MinimumPlayer = 0;
  // Two pings and two polls at intervals of 0.3 span several of the manager's 0.1 updates. The
  // manager therefore had the chance to start a match, and only the missing allocation held it
  // back.
  ASSERT_TRUE(test::stepUntil(w, [&] {
    auto r = sidecar.requests();
    return std::count(r.begin(), r.end(), "POST /health") >= 2 && std::count(r.begin(), r.end(), "/gameserver") >= 2;
  }, 10));
  EXPECT_EQ(w.activeScene(), "lobby");
  EXPECT_FALSE(o.link->allocated);

  // The answer is swapped while the server runs, and the next poll picks it up. Label values are
  // strings, so the link has to turn "2" into a number.
  sidecar.serve("/gameserver",
                R"({"objectMeta": {"labels": {"valkor/min-players": "0", "valkor/level": "2"}},
                    "status": {"state": "Allocated"}})",
                "application/json");
  ASSERT_TRUE(test::stepUntil(w, [&] { return o.link->allocated; }, 10));
  EXPECT_EQ(o.dedicated->MinimumPlayer, 0);
  // The level label arrives as the start scene's index, before the match begins.
  EXPECT_EQ(o.dedicated->SceneStartIndex, 2);
  ASSERT_TRUE(test::stepUntil(w, [&] { return w.activeScene() == "battle"; }, 10));
  EXPECT_EQ(Valkor::of(w).gameNetwork->NetworkGamePlay->name, "BattleRoyaleGamePlay.classic.difficult");

  // The controller appears some frames after the scene, and its flags are set only once it has
  // started, so that its own start cannot overwrite them.
  ASSERT_TRUE(test::stepUntil(w, [&] {
    NetworkGameplayManager* c = Valkor::of(w).NetworkGameplay.get();
    return c && c->started();
  }, 5));
  NetworkGameplayManager* m = Valkor::of(w).NetworkGameplay.get();
  // Both flags together pass for a match that was played and finished, which is what leads to the
  // shutdown call.
  m->IsBattleStart = true;
  m->IsBattleEnded = true;
  ASSERT_TRUE(test::stepUntil(w, [&] { return o.link->done; }, 10));

  auto r = sidecar.requests();
  // Stops here on an empty list, because front() and back() below need at least one request.
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.front(), "POST /ready");
  // Shutdown must be the last request: pings and polls have to stop once it is sent.
  EXPECT_EQ(r.back(), "POST /shutdown");
  EXPECT_EQ(std::count(r.begin(), r.end(), "POST /ready"), 1);
  EXPECT_EQ(std::count(r.begin(), r.end(), "POST /shutdown"), 1);
  auto firstPoll = std::find(r.begin(), r.end(), "/gameserver");
  auto firstHealth = std::find(r.begin(), r.end(), "POST /health");
  // The right-hand side is the length of the list, so a smaller position means the request was
  // found at all.
  EXPECT_LT(firstHealth - r.begin(), r.end() - r.begin());
  EXPECT_LT(firstPoll - r.begin(), r.end() - r.begin());
  for (const std::string& body : sidecar.bodies()) EXPECT_EQ(body, "{}");
}

TEST(OrchestratorLink, ASidecarThatNeverTakesTheReadyCallFailsAfterTheTimeout) {
  std::string url;
  {
    // The server lives only inside this block. Its URL stays well formed, but the port is closed
    // when the link tries it.
    test::LocalHttpServer gone;  // a port that nobody answers once the server is gone
    url = gone.url("");
  }
  Orchestrated o(url);
  // With a retry every 0.3, the 1.5 leaves room for about five tries, and the wait of 10 below is
  // long enough not to cut them off.
  o.link->ReadyTimeout = 1.5f;
  o.link->ReadyRetry = 0.3f;
  World& w = o.world();
  WorldScope scope(w);
  ASSERT_TRUE(test::stepUntil(w, [&] { return o.link->failed; }, 10));
  EXPECT_FALSE(o.link->ready);

  // A sidecar that refuses (500) is not ready either.
  test::LocalHttpServer refusing;
  refusing.serve("/ready", test::LocalHttpServer::Answer{500, "text/plain", "starting", {}});
  Orchestrated p(refusing.url(""));
  p.link->ReadyTimeout = 1.5f;
  p.link->ReadyRetry = 0.3f;
  // This scope nests inside the first one, so the second server's world is the current one from
  // here on.
  WorldScope scope2(p.world());
  ASSERT_TRUE(test::stepUntil(p.world(), [&] { return p.link->failed; }, 10));
  auto r = refusing.requests();
  // The bound is 2 rather than the five or so that fit, because the exact number depends on real
  // time.
  EXPECT_GE(std::count(r.begin(), r.end(), "POST /ready"), 2) << "retried";
}

}  // namespace
}  // namespace valkor
