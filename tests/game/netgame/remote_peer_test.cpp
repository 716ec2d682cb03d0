/*
 * Checks that a host keeps its own rules when a remote client sends it requests and commands. Each
 * test builds a host and a joined client with separate worlds, acts in one of them, steps both so
 * that messages can travel, and then judges the result mostly on the host's copies. Changes to
 * host objects need the host's world scope, and calls on the client go through onClient. Pointers
 * to characters belong to one world and must not be mixed up with the other's copy.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/content/content.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/character/human_character.h"
#include "game/match/battle_royale_game_play.h"
#include "game/core/game_manager.h"
#include "game/match/players_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/player_connector.h"
#include "game/ui/player_hud_canvas.h"
#include "net/network_manager.h"
#include "support/game_fixture.h"

namespace valkor {
namespace {

// A hosted match with a bot, a transport plane, and one remote client over the in-memory network:
// the attacks below come from that client, as its own device would send them.
struct RemotePeer {
  test::HostedMatch host{{}, content()};
  // Declared after the host, so the client is destroyed first, while the host it is connected to
  // still exists.
  std::unique_ptr<test::JoinedClient> client;
  std::vector<std::string> clientLines;

  RemotePeer() {
    host.stepFrames(2);
    host.addCharacter({10, 0, 20});  // a bot: the battle does not end with one player alive
    join();
  }
  // Host and client are both built from this content, so that they agree on the map.
  static ContentData content() {
    ContentData d = content::minimal();
    d.map.hasAirplaneSpawner = true;
    return d;
  }
  // The host must already be running. The subscription starts after the client is built, so
  // clientLines holds only later events; the 20 frames then let the connection and its player
  // connector settle.
  void join() {
    client = std::make_unique<test::JoinedClient>(host, content());
    clientLines.clear();
    Timeline::of(client->world()).subscribe([this](std::string_view k, std::string_view t) {
      clientLines.push_back(std::string(k) + " " + std::string(t));
    });
    step(20);
  }
  void step(int frames) { client->stepBoth(frames); }
  void startBattle() {
    // Waits at most 1800 frames, 30 seconds at 60 frames a second, so a battle that never starts
    // fails the test instead of hanging it.
    for (int guard = 0; guard < 60 * 30 && !host.controller()->IsBattleStart; ++guard) step(1);
    ASSERT_TRUE(host.controller()->IsBattleStart);
    step(10);
  }
  // Runs `f` on the client's world.
  void onClient(const std::function<void()>& f) {
    WorldScope s(client->world());
    f();
  }
  // The client's world also holds copies of other players' connectors, so only the local one may
  // send this player's commands. Returns null until it has arrived.
  PlayerConnector* clientConnector() {
    for (PlayerConnector* c : client->world().findObjectsOfType<PlayerConnector>())
      if (c->isLocalPlayer()) return c;
    return nullptr;
  }
  // All requests go out before the next step, so they reach the host as a burst from one frame.
  // The ten frames afterwards carry them over and bring the spawned character back.
  void requestSpawn(int times = 1) {
    onClient([&] {
      PlayerConnector* c = clientConnector();
      ASSERT_NE(c, nullptr);
      for (int i = 0; i < times; ++i) c->RequestSpawn(0);
    });
    step(10);
  }
  // The host's own player is a connection too and is skipped. With a single client, the first one
  // left is the remote one.
  NetConnection* remote() {
    for (NetConnection* c : NetworkManager::of(host.world()).connections())
      if (!c->isLocal) return c;
    return nullptr;
  }
  // The host's copies of the characters the remote connection owns.
  std::vector<HumanCharacter*> remoteCharacters() {
    // The null test matters: a bot has no owning connection, and without the test it would count
    // as remote whenever remote() is null as well.
    std::vector<HumanCharacter*> out;
    for (HumanCharacter* c : host.world().findObjectsOfType<HumanCharacter>())
      if (c->connectionToClient() && c->connectionToClient() == remote()) out.push_back(c);
    return out;
  }
  // Null for no character and also for more than one, so a test asserting non-null rules out a
  // duplicate as well.
  HumanCharacter* remoteCharacter() {
    auto all = remoteCharacters();
    return all.size() == 1 ? all[0] : nullptr;
  }
  // The client's own copy of its character.
  HumanCharacter* clientCopy() {
    for (HumanCharacter* c : client->world().findObjectsOfType<HumanCharacter>())
      if (c->hasAuthority()) return c;
    return nullptr;
  }
  // rfind with position 0 matches only at the start of the line, so "match killed rank " counts
  // lines with any rank.
  int clientCount(const std::string& prefix) const {
    int n = 0;
    for (auto& l : clientLines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  const NetStats& hostStats() { return NetworkManager::of(host.world()).stats(); }
};

// ---- a remote human's death belongs to its own device ----

TEST(RemotePeer, ALethalHitOnARemoteHumanIsARealDeathAndTheHostPlaysOn) {
  RemotePeer p;
  p.requestSpawn();
  ASSERT_NE(p.remoteCharacter(), nullptr);
  p.startBattle();
  HumanCharacter* victim = p.remoteCharacter();
  // Keeps the dead character in the world, so that the pointer stays valid for the second hit and
  // the checks.
  victim->DestroyOnDead = false;
  {
    WorldScope s(p.host.world());
    victim->HP = 2;  // on easy a hit takes at most 4
    victim->ApplyDamage(255, vec3::up(), -1, 0);
  }
  p.step(5);
  {
    WorldScope s(p.host.world());
    // A second hit on the dead character must change nothing: the kill line and the rank message
    // below are each expected once.
    victim->ApplyDamage(255, vec3::up(), -1, 0);
  }
  p.step(20);
  EXPECT_EQ(victim->HP.get(), 0);
  EXPECT_FALSE(victim->IsAlive);
  EXPECT_EQ(p.host.linesOf("kill").size(), 1u);
  EXPECT_EQ(p.clientCount("match killed rank "), 1) << "the connection learns its rank once";
  // The host's time scale stays at 1, since a remote player's death must not slow or stop the
  // match for everyone else.
  EXPECT_EQ(p.host.world().time().timeScale, 1);
  EXPECT_FALSE(Valkor::of(p.host.world()).Hud->IsPanelOpened("Lose"));
  EXPECT_TRUE(Valkor::of(p.client->world()).Hud->IsPanelOpened("Lose")) << "the loss panel is the client's own";
}

// ---- spawn requests ----

TEST(RemotePeer, SpawnRequestsGiveAtMostOneLivingCharacterAndNoneOnceTheBattleRuns) {
  struct Case {
    const char* name;
    bool duringBattle;
    int requests;  // in one frame
    bool alsoAuthorise;  // and, in the same frame, ask for the character waiting for this player
    size_t characters;
  };
  const Case cases[] = {
      {"a request while gathering", false, 1, false, 1},
      {"two requests in one frame", false, 2, false, 1},
      {"an authorisation of the waiting character", false, 0, true, 1},
      {"a request and an authorisation in one frame", false, 1, true, 1},
      {"a request once the battle runs", true, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a fresh match, so characters and battle state cannot leak from one row to
    // the next.
    RemotePeer p;
    if (c.duringBattle) p.startBattle();
    if (c.alsoAuthorise) {
      // The lobby's chain: a character already spawned for this player, waiting for its owner.
      std::string uid = Valkor::of(p.client->world()).gameManager->UserID;
      WorldScope s(p.host.world());
      // The client's user id ties the waiting character to this player; the authorisation sent
      // below can only claim a character spawned under it.
      Valkor::of(p.host.world()).gameNetwork->RequestSpawnPlayerObject(vec3::zero(), 0, uid, "c", 0, "", 0, 0);
    }
    p.onClient([&] {
      PlayerConnector* connector = p.clientConnector();
      ASSERT_NE(connector, nullptr);
      for (int i = 0; i < c.requests; ++i) connector->RequestSpawn(0);
      // Sent as a raw command next to the spawn requests, so the host meets both ways to a
      // character in one frame and must still end up with one.
      if (c.alsoAuthorise)
        connector->command(&PlayerConnector::CmdRequestAuthorizedCharacter, std::string(), connector->PlayerNetID.get());
    });
    p.step(30);
    EXPECT_EQ(p.remoteCharacters().size(), c.characters);
    BattleRoyaleGamePlay* br = p.host.controller();
    if (c.duringBattle) {
      // The maximum has to be above zero first, otherwise the comparison below could pass on two
      // counters that were never set.
      EXPECT_GT(br->PlayersAliveMax.get(), 0);
      EXPECT_LE(br->PlayersAlive.get(), br->PlayersAliveMax.get());
    }
  }
}

// ---- the player list ----

TEST(RemotePeer, ARepeatedInfoReportNeitherGrowsNorRenamesTheList) {
  RemotePeer p;
  PlayersManager* list = p.host.controller()->playersManager.get();
  ASSERT_EQ(list->PlayerList.size(), 2u);
  std::string before = list->PlayersData.get();
  p.onClient([&] {
    PlayerConnector* c = p.clientConnector();
    ASSERT_NE(c, nullptr);
    // Four reports for the same connector, each with another team from "team0" to "team3". Taken
    // at face value they would add entries, rename the player or add teams.
    for (int i = 0; i < 4; ++i)
      c->command(&PlayerConnector::CmdTellServerMyInfo, static_cast<int>(c->netId()), std::string("x"),
                 "team" + std::to_string(i), std::string("k"));
  });
  // Three seconds at 60 frames a second leave time for a delayed update of the list to show
  // itself.
  p.step(60 * 3);
  EXPECT_EQ(list->PlayerList.size(), 2u);
  EXPECT_EQ(list->TeamsList, (std::vector<std::string>{""})) << "battle royale records the empty team";
  EXPECT_EQ(list->PlayersData.get(), before);
}

// ---- own-character commands from a remote sender ----

TEST(RemotePeer, OwnCharacterCommandsAreRangeChecked) {
  // `send` runs in the client's world on its own copy, and `check` reads the host's copy, which
  // has the final say. `refused` tells whether the host must count at least one dropped message.
  struct Case {
    const char* name;
    std::function<void(HumanCharacter& copy)> send;  // on the client's copy
    std::function<void(HumanCharacter& host)> check;  // on the host's copy
    bool refused;
  };
  // The helpers return functions that hold the number by value, since they are called long after
  // the table is built. The argument is a single byte, so 255 is the largest value a sender can
  // pass.
  auto heal = [](int n) { return [n](HumanCharacter& c) { c.command(&HumanCharacterBase::CmdUseheal, uint8_t(n)); }; };
  auto pill = [](int n) { return [n](HumanCharacter& c) { c.command(&HumanCharacterBase::CmdUsepill, uint8_t(n)); }; };
  auto state = [](int n) { return [n](HumanCharacter& c) { c.command(&CharacterSystem::CmdChangeState, uint8_t(n)); }; };
  auto hp = [](int n) { return [n](HumanCharacter& c) { EXPECT_EQ(int(c.HP.get()), n); }; };
  const Case cases[] = {
      {"body state 4, the parachute", state(4), [](HumanCharacter& c) { EXPECT_EQ(int(c.MovementIndex.get()), 4); }, false},
      {"body state 5", state(5), [](HumanCharacter& c) { EXPECT_EQ(int(c.MovementIndex.get()), 0); }, true},
      {"body state 255", state(255), [](HumanCharacter& c) { EXPECT_EQ(int(c.MovementIndex.get()), 0); }, true},
      {"one consumable's heal", heal(10), hp(60), false},
      {"a heal larger than any consumable", heal(255), hp(50), true},
      {"a second heal within the second", [&](HumanCharacter& c) { heal(10)(c), heal(10)(c); }, hp(60), true},
      {"food: a heal and a reserve in one frame", [&](HumanCharacter& c) { heal(10)(c), pill(10)(c); },
       [](HumanCharacter& c) {
         // The heal gives 50 + 10 = 60 and the reserve 10. Both are accepted in one frame, so the
         // limit of one heal a second must not count the reserve.
         EXPECT_EQ(int(c.HP.get()), 60);
         EXPECT_EQ(int(c.Pill.get()), 10);
       },
       false},
      {"a reserve larger than any consumable", pill(200), [](HumanCharacter& c) { EXPECT_EQ(int(c.Pill.get()), 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemotePeer p;
    p.requestSpawn();
    HumanCharacter* mine = p.remoteCharacter();
    ASSERT_NE(mine, nullptr);
    {
      WorldScope s(p.host.world());
      // Cancels the scheduled pillUpdate, so that the values checked later come from the commands
      // alone.
      mine->cancelCall(&HumanCharacterBase::pillUpdate);
      // Half health leaves room for a heal to show; at full health a refused and an accepted one
      // could look the same.
      mine->HP = 50;
    }
    p.step(20);
    HumanCharacter* copy = p.clientCopy();
    ASSERT_NE(copy, nullptr);
    // Compared by growth rather than total, because joining and spawning may already have dropped
    // messages.
    uint64_t droppedBefore = p.hostStats().dropped;
    p.onClient([&] { c.send(*copy); });
    p.step(10);
    c.check(*mine);
    // A case can be partly accepted: with two heals in a row HP rises to 60 from the first, while
    // the second raises the dropped count.
    EXPECT_EQ(p.hostStats().dropped > droppedBefore, c.refused);
  }
}

TEST(RemotePeer, ARemoteHealComesAgainAfterASecondAndNeverToTheDead) {
  RemotePeer p;
  p.requestSpawn();
  HumanCharacter* mine = p.remoteCharacter();
  ASSERT_NE(mine, nullptr);
  // The test goes on reading this character after its death, so it must not be destroyed.
  mine->DestroyOnDead = false;
  {
    WorldScope s(p.host.world());
    mine->cancelCall(&HumanCharacterBase::pillUpdate);
    mine->HP = 50;
  }
  p.step(20);
  HumanCharacter* copy = p.clientCopy();
  ASSERT_NE(copy, nullptr);
  auto heal = [&] { p.onClient([&] { copy->command(&HumanCharacterBase::CmdUseheal, uint8_t(10)); }); };
  heal();
  // Seventy frames are about 1.17 seconds, just past the limit, so the second heal counts: 50 + 10
  // + 10 = 70.
  p.step(70);
  heal();
  p.step(10);
  EXPECT_EQ(int(mine->HP.get()), 70);
  {
    WorldScope s(p.host.world());
    // HP is set straight to zero without a hit, and the host must still treat the character as
    // dead.
    mine->HP = 0;
  }
  // Waits out the one second limit again, so that only the death can be the reason for refusing
  // this heal.
  p.step(70);
  heal();
  p.step(10);
  EXPECT_EQ(int(mine->HP.get()), 0);
  EXPECT_FALSE(mine->IsAlive);
}

}  // namespace
}  // namespace valkor
