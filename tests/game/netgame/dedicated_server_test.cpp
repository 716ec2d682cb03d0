// The dedicated server over the in-memory network: the lobby's start condition and readiness, the
// lobby -> match -> over -> stop -> restart cycle on one timer stamp, and the small connection
// components (server log, traffic line, connection form).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/content/content.h"
#include "game/core/game_manager.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/connecting_event.h"
#include "game/netgame/connection_info.h"
#include "game/netgame/dedicated_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/network_lobby_player.h"
#include "game/netgame/network_tracer.h"
#include "game/netgame/server_log.h"
#include "game/session/session.h"
#include "net/memory_transport.h"
#include "net/network_manager.h"
#include "support/fake_plugin.h"

namespace valkor {
namespace {

// The server has no simulated player of its own, so a start or a respawn in these tests cannot
// come from one.
SessionOptions serverOptions() {
  SessionOptions o;
  o.name = "server";
  o.headlessPlayer = false;
  o.plugin = std::make_shared<test::FakePlugin>();
  return o;
}

// Each client gets its own seed from the caller, so two clients in one test do not run on the same
// random sequence.
SessionOptions clientOptions(uint64_t seed) {
  SessionOptions o;
  o.name = "client";
  o.seed = seed;
  o.plugin = std::make_shared<test::FakePlugin>();
  return o;
}

// A dedicated server world and the clients that join it, stepped in turn frame by frame.
struct Served {
  // Declared before the sessions and therefore built first and destroyed last. The server listens
  // on it and the clients connect through it.
  MemoryNetwork network{3};
  Session server{content::minimal(), serverOptions()};
  std::vector<std::unique_ptr<Session>> clients;
  std::vector<std::string> serverLines;  // "server <text>" lines and log lines "log <text>"
  std::vector<std::vector<std::string>> clientLines;
  DedicatedManager* dedicated = nullptr;
  ServerLog* log = nullptr;

  // Both subscriptions come before the components are added, so the first lines of the lobby are
  // recorded too. The manager's settings are filled in before the first step, and the two steps at
  // the end let it host the lobby with them.
  explicit Served(int minimumPlayer = 1, bool autoRestart = true) {
    World& w = server.world();
    WorldScope scope(w);
    Timeline::of(w).subscribe([this](std::string_view k, std::string_view t) {
      if (k == "server") serverLines.push_back("server " + std::string(t));
    });
    w.log().subscribe([this](LogLevel, std::string_view t) { serverLines.push_back("log " + std::string(t)); });
    GameNetwork* net = Valkor::of(w).gameNetwork.get();
    // Hosting asks this factory for its listener, so it has to be replaced before the manager
    // starts. The lambda keeps a pointer to this object, which must therefore stay where it is.
    net->listenerFactory = [this](std::string&) { return network.listen("server"); };
    SceneObject* o = w.createObject("DedicatedServer");
    // The server changes scenes from the lobby to the battle and back. The manager must survive
    // these loads to keep its timer and its count of finished matches.
    w.dontDestroyOnLoad(o);
    log = o->addComponent<ServerLog>();
    o->addComponent<NetworkTracer>();
    dedicated = o->addComponent<DedicatedManager>();
    dedicated->Online = false;
    dedicated->MinimumPlayer = minimumPlayer;
    dedicated->AutoRestart = autoRestart;
    dedicated->BotNumber = 0;
    step(2);  // the lobby is hosted
  }

  // Adds a client and starts its connection; the frames stepped afterwards carry out the join.
  // With 0 the client gets ready without delay, and with -1 it does not mark itself ready. The
  // returned reference is valid until the list of clients is cleared.
  Session& join(double readyAfter) {
    clients.push_back(std::make_unique<Session>(content::minimal(), clientOptions(100 + clients.size())));
    Session& c = *clients.back();
    clientLines.emplace_back();
    size_t index = clientLines.size() - 1;
    WorldScope scope(c.world());
    // The lambda stores an index and not a reference, because the outer vector can move its
    // elements when another client is added.
    Timeline::of(c.world()).subscribe([this, index](std::string_view k, std::string_view t) {
      clientLines[index].push_back(std::string(k) + " " + std::string(t));
    });
    Valkor::of(c.world()).gameNetwork->ReadyAfter = readyAfter;
    c.join(network.connect("server"));
    return c;
  }

  // The server goes first in each frame and the clients follow in the order they joined, each
  // inside its own world scope. The fixed order makes the message timing repeatable.
  void step(int frames) {
    for (int i = 0; i < frames; ++i) {
      {
        WorldScope scope(server.world());
        server.world().step();
      }
      for (auto& c : clients) {
        WorldScope scope(c->world());
        c->world().step();
      }
    }
  }
  // Adding 0.5 rounds to the nearest frame. A product such as 23.999 would otherwise be cut to 23.
  void stepSeconds(double s) { step(static_cast<int>(s * 60 + 0.5)); }

  int count(const std::string& line) const {
    return static_cast<int>(std::count(serverLines.begin(), serverLines.end(), line));
  }
  double time() { return server.world().time().time; }
  const std::string& scene() { return server.world().activeScene(); }
  NetworkGameplayManager* match() { return Valkor::of(server.world()).NetworkGameplay.get(); }
  // Ends the battle as the last death would.
  void endBattle() {
    WorldScope scope(server.world());
    NetworkGameplayManager* m = match();
    ASSERT_NE(m, nullptr);
    // Both flags are set directly, so no fighting is needed. The manager notices the end in a
    // later step, not inside this call.
    m->IsBattleStart = true;
    m->IsBattleEnded = true;
  }
};

// Goes through the three states of the lobby: too few players, enough players but one not ready,
// and all ready. Only the last may load the level, though the second already tries.
TEST(DedicatedServer, TheMatchStartsOnceTheLobbyHasEnoughReadyPlayers) {
  Served s(1);
  s.step(5);
  EXPECT_EQ(s.scene(), "lobby");
  EXPECT_EQ(std::count_if(s.serverLines.begin(), s.serverLines.end(),
                          [](const std::string& l) { return l.rfind("server Starting new lobby on Local network : ", 0) == 0; }),
            1);
  // Only the server's own entry: 1 - 1 < MinimumPlayer, no start is tried.
  s.stepSeconds(3);
  EXPECT_EQ(s.count("log Start Server"), 0);

  // One client that does not mark itself ready: the start is tried at every lobby check and
  // refused, so the lobby stays.
  s.join(-1);
  s.stepSeconds(3.5);
  EXPECT_EQ(s.scene(), "lobby");
  EXPECT_FALSE(s.dedicated->isStarted);
  int tries = s.count("log Start Server");
  // A lower and an upper limit are checked, since the first try depends on when the join falls
  // between two checks. A try in each frame would give far more than 4.
  EXPECT_GE(tries, 2);
  EXPECT_LE(tries, 4) << "one try per UpdateTime";

  // Ready now: the next check starts the level, handing the client's entry (not the server's)
  // to the spawn list.
  {
    WorldScope scope(s.clients[0]->world());
    // The client's world may hold entries for other players too, so the message is sent for the
    // one it owns.
    for (NetworkLobbyPlayer* p : s.clients[0]->world().findObjectsOfType<NetworkLobbyPlayer>())
      if (p->isLocalPlayer()) p->SendReadyToBeginMessage();
  }
  s.stepSeconds(2);
  EXPECT_TRUE(s.dedicated->isStarted);
  EXPECT_EQ(s.scene(), "battle");
  GameNetwork* net = Valkor::of(s.server.world()).gameNetwork.get();
  ASSERT_EQ(net->playerWaitingSpawn.size(), 1u);
  // The waiting entry must carry the id made on the client, which shows that it came over the
  // network and was not filled in by the server.
  EXPECT_EQ(net->playerWaitingSpawn[0].UserID, Valkor::of(s.clients[0]->world()).gameManager->UserID);
  auto& lines = s.clientLines[0];
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "lobby ready"), 1);
}

// Runs a complete cycle and starts a second match. A single stamp serves both delays: it is set
// when the match ends and set again when hosting stops, so the restart delay begins at the stop.
TEST(DedicatedServer, AMatchEndsHostingStopsAndANewLobbyFollowsOnOneTimer) {
  Served s(1);
  s.dedicated->DisconnectTime = 2;
  s.dedicated->RestartTime = 3;
  s.join(0);
  s.stepSeconds(3);
  ASSERT_EQ(s.scene(), "battle");
  s.step(5);
  s.endBattle();
  s.step(2);
  EXPECT_EQ(s.count("server Match is over"), 1);
  EXPECT_EQ(s.count("log Game is over"), 1);
  EXPECT_EQ(s.dedicated->matchesOver, 1);
  // Keeps the stamp of the match end before the stop overwrites it. The difference to the second
  // stamp is the delay really waited, at least 2 s and no more than a few frames over.
  double over = s.dedicated->timeTmp;

  // DisconnectTime after the end, hosting stops and the client leaves with the server's reason.
  s.stepSeconds(1.5);
  // At 1.5 s the delay of 2 s has not passed and hosting must still run. One more second brings
  // the total to 2.5.
  EXPECT_TRUE(NetworkManager::of(s.server.world()).active());
  s.stepSeconds(1);
  EXPECT_FALSE(NetworkManager::of(s.server.world()).active());
  EXPECT_EQ(s.count("server Stopped Host."), 1);
  EXPECT_EQ(s.count("log Server disconnected, Restarting.."), 1);
  EXPECT_EQ(s.count("log Stop host!"), 1);
  EXPECT_TRUE(s.dedicated->isServerRestarting);
  double stopped = s.dedicated->timeTmp;
  EXPECT_GE(stopped - over, 2 - 1e-3);
  EXPECT_LT(stopped - over, 2.2);
  auto& lines = s.clientLines[0];
  EXPECT_NE(std::find(lines.begin(), lines.end(), "notice \"server stopped\""), lines.end());
  EXPECT_FALSE(Valkor::of(s.clients[0]->world()).gameManager->IsPlaying);

  // RestartTime counts from the stop, on the same stamp (the stop came half a second ago).
  s.stepSeconds(2.3);
  EXPECT_EQ(s.count("server Restart hosting.."), 0);
  s.stepSeconds(0.4);
  EXPECT_EQ(s.count("server Restart hosting.."), 1);
  EXPECT_EQ(s.count("log Restart!"), 1);
  s.step(3);
  EXPECT_EQ(s.scene(), "lobby");
  EXPECT_FALSE(s.dedicated->isGameEnded);
  EXPECT_FALSE(s.dedicated->isStarted);

  // A client of the new lobby starts the second match.
  s.clients.clear();
  s.clientLines.clear();
  s.join(0);
  s.stepSeconds(3);
  EXPECT_EQ(s.scene(), "battle");
  // Counts over the whole run: one start for each of the two matches, so the new lobby began its
  // level once.
  EXPECT_EQ(s.count("log Start Server"), 2);
}

// With automatic restart off, the end of a match leads to an idle state after the stop. The
// further 3 s are longer than RestartTime, so a restart that was merely delayed would show up.
TEST(DedicatedServer, WithoutAutoRestartTheServerStaysIdle) {
  Served s(0, false);
  s.dedicated->DisconnectTime = 0;
  s.dedicated->RestartTime = 1;
  s.stepSeconds(2.5);
  ASSERT_EQ(s.scene(), "battle") << "MinimumPlayer 0: the server's own entry is enough";
  s.endBattle();
  s.stepSeconds(2);
  EXPECT_EQ(s.count("server No restart"), 1);
  EXPECT_TRUE(s.dedicated->idle);
  s.stepSeconds(3);
  EXPECT_EQ(s.count("server Restart hosting.."), 0);
  EXPECT_FALSE(NetworkManager::of(s.server.world()).active());
}

// Compares two servers that disconnect in the same way. The disabled manager must ignore the
// event; the enabled one must write its line and begin to restart. The second half shows that the
// first is quiet because it is disabled.
TEST(DedicatedServer, OnDisconnectActsOnlyWhileTheManagerIsActive) {
  Served s(1);
  s.step(5);
  s.dedicated->setEnabled(false);
  {
    WorldScope scope(s.server.world());
    Valkor::of(s.server.world()).gameNetwork->Disconnect();
  }
  EXPECT_FALSE(s.dedicated->isServerRestarting);
  EXPECT_EQ(s.count("server Stopped Host."), 0);

  Served t(1);
  t.step(5);
  {
    WorldScope scope(t.server.world());
    Valkor::of(t.server.world()).gameNetwork->Disconnect();
  }
  EXPECT_TRUE(t.dedicated->isServerRestarting);
  EXPECT_EQ(t.count("server Stopped Host."), 1);
}

// One client that is not ready and a minimum of 5 would block a normal start. The forced start
// passes over both conditions but keeps the countdown: still the lobby after 2 s, the battle by
// 3.5 s.
TEST(DedicatedServer, AForcedStartLoadsTheLevelWhateverTheReadiness) {
  Served s(5);
  s.join(-1);
  s.stepSeconds(2);
  ASSERT_EQ(s.scene(), "lobby");
  {
    WorldScope scope(s.server.world());
    s.dedicated->ForceStartServer();
  }
  EXPECT_EQ(s.count("server Force start match"), 1);
  s.stepSeconds(2);
  EXPECT_EQ(s.scene(), "lobby") << "the countdown runs for StartCountdown seconds";
  s.stepSeconds(1.5);
  EXPECT_EQ(s.scene(), "battle");
}

// The reason given by the server has to reach both clients word for word, and each must shut its
// own connection down instead of waiting for a dead server.
TEST(DedicatedServer, AServerClosingEndsEveryClientsMatchWithItsReason) {
  Served s(1);
  s.join(0);
  s.join(0);
  s.stepSeconds(3);
  ASSERT_EQ(s.scene(), "battle");
  {
    WorldScope scope(s.server.world());
    Valkor::of(s.server.world()).gameNetwork->DisconnectAll("server closing");
  }
  // Gives the closing message time to arrive and the clients time to act on it.
  s.step(10);
  for (auto& lines : s.clientLines)
    EXPECT_NE(std::find(lines.begin(), lines.end(), "notice \"server closing\""), lines.end());
  for (auto& c : s.clients) EXPECT_FALSE(NetworkManager::of(c->world()).active());
}

// A height of 600 and a line size of 20 give 30 lines, and two of them are kept free, so 28
// remain. After 40 entries the oldest 12 are gone and the queue runs from 13 to 40.
TEST(ServerLog, KeepsAsManyLinesAsTheScreenHoldsAndShowsTheTrafficLine) {
  Served s;
  ServerLog& log = *s.log;
  log.myLogQueue.clear();
  log.screenHeight = 600;
  log.linesize = 20;
  for (int i = 1; i <= 40; ++i) {
    log.Log("line " + std::to_string(i));
    ASSERT_LE(log.myLogQueue.size(), 28u) << "after line " << i;
    if (i == 29) {
      // The text is built before the oldest entry is dropped. At the 29th line it therefore still
      // has 29 lines, while the queue is already back to 28.
      EXPECT_EQ(std::count(log.log.begin(), log.log.end(), '\n'), 29) << "the text just built";
    }
  }
  EXPECT_EQ(log.myLogQueue.front(), "line 13");
  EXPECT_EQ(log.myLogQueue.back(), "line 40");

  // A line size of 0 or less counts as 20.
  for (float size : {0.f, -5.f}) {
    log.myLogQueue.clear();
    log.linesize = size;
    for (int i = 0; i < 40; ++i) log.Log("x");
    EXPECT_EQ(log.myLogQueue.size(), 28u) << size;
  }

  NetworkTracer* tracer = NetworkTracer::instance(s.server.world());
  ASSERT_NE(tracer, nullptr);
  // The traffic text is set by hand and no frame is stepped before the check, so the tracer cannot
  // replace it. It must come first on the screen, above the log lines.
  tracer->Detail = "traffic";
  EXPECT_EQ(log.screenText().substr(0, 8), "traffic\n");
}

TEST(NetworkTracer, DetailCountsInSixtyFourBitsAndSamplesOnceASecond) {
  // Both totals lie above 4,294,967,295, the largest unsigned 32-bit value. In 32 bits the first
  // would wrap round to 705,032,704.
  EXPECT_EQ(NetworkTracer::detailText(5'000'000'000ull, 1200, 4'300'000'000ull, 900),
            "Server Total byte (5000000000):1200byte/sec | User total byte (4300000000):900byte/sec");

  Served s(1);
  s.join(0);
  s.stepSeconds(4);
  NetworkTracer* tracer = NetworkTracer::instance(s.server.world());
  TransportStats stats = NetworkManager::of(s.server.world()).transportStats();
  EXPECT_GT(stats.wireBytesSent, 0u);
  EXPECT_GT(tracer->totalbytePerSec, 0u);
  EXPECT_NE(tracer->Detail.find("Server Total byte ("), std::string::npos);
  // The tracer keeps the total from its last sample. It may lag behind the current total by up to
  // one interval but cannot be ahead of it.
  EXPECT_LE(tracer->totalbyteTmp, stats.wireBytesSent);

  // No transport running: no line.
  {
    WorldScope scope(s.server.world());
    Valkor::of(s.server.world()).gameNetwork->DisconnectAll("server closing");
  }
  s.step(2);
  EXPECT_EQ(tracer->Detail, "");
}

TEST(ConnectionInfo, FormFieldsReachTheNetworkServiceAndBadPortsAreRefused) {
  Served s;
  World& w = s.server.world();
  WorldScope scope(w);
  GameNetwork* net = Valkor::of(w).gameNetwork.get();
  auto* info = w.createObject("ConnectionInfo")->addComponent<ConnectionInfo>();

  // Starts from a port that no case uses, so the first accepted text has to change it.
  net->networkPort = 7777;
  struct Case {
    const char* text;
    int port;
  } cases[] = {{"8080", 8080}, {"abc", 8080}, {"", 8080}, {"70000", 8080}, {"-1", 8080},
               {"12 ", 8080},  {"0", 0},      {"65535", 65535}};
  // The cases share one port field and depend on their order. A refused text leaves the value from
  // before, so the rows after "8080" still expect 8080. Both ends of the range, 0 and 65535, are
  // accepted; a trailing space or a sign is refused.
  for (const Case& c : cases) {
    info->SetPort(c.text);
    EXPECT_EQ(net->networkPort, c.port) << '"' << c.text << '"';
  }

  GameManager* gm = Valkor::of(w).gameManager.get();
  gm->GameViewType = GameView::FPS;
  struct View {
    int choice;
    GameView view;
  } views[] = {{0, GameView::Both}, {1, GameView::FPS}, {2, GameView::TPS}, {3, GameView::TPS}, {-1, GameView::TPS}};
  // Choices 0 and 1 have their own views and other numbers, negative ones included, fall back to
  // TPS. The field starts as FPS, so the first row has to change it.
  for (const View& v : views) {
    info->OnViewSelected(v.choice);
    EXPECT_EQ(gm->GameViewType, v.view) << v.choice;
  }

  info->SetPassword("sesame");
  info->SetServerName("Arena");
  auto* pw = w.createObject("pw")->addComponent<Text>();
  auto* name = w.createObject("name")->addComponent<Text>();
  info->PaasswordText = pw;
  info->ServerNameText = name;
  // The labels are assigned after the component was added. Switching it off and on runs its
  // enabling step again, which now finds the labels and fills them.
  info->setEnabled(false);
  info->setEnabled(true);
  EXPECT_EQ(pw->text(), "******");
  EXPECT_EQ(name->text(), "Arena");
  // Only the label is masked. The network service keeps the password as typed, since it has to be
  // compared with what a client sends.
  EXPECT_EQ(net->hostPassword, "sesame");
}

}  // namespace
}  // namespace valkor

namespace valkor {
namespace {

// Checks both sides of the timeout of 2 s: at 1.5 s the first text is still there, at 2.5 s it is
// replaced and the picture is hidden.
TEST(ConnectingEvent, SaysConnectingThenTimesOutAndHidesItsPicture) {
  Served s;
  World& w = s.server.world();
  WorldScope scope(w);
  SceneObject* picture = w.createObject("Preloading");
  picture->setActive(false);
  SceneObject* o = w.createObject("Connecting");
  // The object stays inactive while its fields are filled in, so the component first runs with its
  // text, picture and timeout in place. Activating it starts the wait.
  o->setActive(false);
  auto* e = o->addComponent<ConnectingEvent>();
  auto* text = w.createObject("TextInfo")->addComponent<Text>();
  e->TextInfo = text;
  e->Preloading = picture;
  e->Timeout = 2;
  o->setActive(true);
  EXPECT_EQ(text->text(), "Connecting to server");
  EXPECT_TRUE(picture->activeSelf());
  s.stepSeconds(1.5);
  EXPECT_EQ(text->text(), "Connecting to server");
  s.stepSeconds(1);
  EXPECT_EQ(text->text(), "Connecting Time out");
  EXPECT_FALSE(picture->activeSelf());
}

}  // namespace
}  // namespace valkor
