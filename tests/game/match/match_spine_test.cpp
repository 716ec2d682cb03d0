/*
 * These tests run the battle royale controller from its network bytes up to whole matches. The
 * first group sets synced fields on a bare component and compares the exact output of the full and
 * delta writers, then reads such bytes back. The second group steps a hosted match frame by frame
 * and judges it by controller fields, recorded timeline lines, plugin calls and log lines. The
 * last tests add a joined client, whose copy of the controller must follow the host through synced
 * state and calls. Subscriptions have to be made before the frames they should record.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "game/content/content.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/character/character_system.h"
#include "game/ui/player_hud_canvas.h"
#include "game/match/battle_royale_game_play.h"
#include "game/core/game_manager.h"
#include "net/network_manager.h"
#include "platform/services.h"
#include "support/game_fixture.h"
#include "support/refusing_prefs.h"
#include "support/test_world.h"

namespace valkor {
namespace {

using Bytes = std::vector<uint8_t>;

// ---- wire layout ----

struct ControllerBytes : ::testing::Test {
  test::TestWorld tw;
  BattleRoyaleGamePlay* br = nullptr;
  // The field values differ from one another, so a writer that swaps two fields changes the bytes.
  // The dirty bits are cleared last, after the assignments, so each test starts with an empty mask
  // and sets the bits it wants.
  void SetUp() override {
    br = tw->createObject("c")->addComponent<BattleRoyaleGamePlay>();
    br->View = GameView::TPS;
    br->PlayersAlive = 37;
    br->PlayersAliveMax = 60;
    br->IsBattleStart = true;
    br->CountdownToPlaneSync = 0;
    br->CentreArea = vec3{1, 2, 3};
    br->Radius = 300.f;
    br->LerpValue = 0.5f;
    br->clearDirtyBits();
  }
  // Writes whatever the dirty mask holds at this moment. The caller picks the bits first; the
  // values are those from SetUp.
  Bytes delta() {
    NetWriter w;
    br->writeDelta(w);
    return w.data();
  }
};

// A full state carries no mask, just the values in a fixed order, so the reader has to take them
// in the same order. View takes four bytes, each of the four small values one, the vector twelve
// and the two floats four each, 28 in all. Floats are little-endian: 300 is 0x43960000 and appears
// as 00 00 96 43.
TEST_F(ControllerBytes, FullStateIsBaseThenBattleRoyaleInDeclarationOrder) {
  NetWriter w;
  br->writeFull(w);
  Bytes expect{0x01, 0x00, 0x00, 0x00,  // View as int32
               0x25,                    // PlayersAlive 37 packed
               0x3C,                    // PlayersAliveMax 60
               0x01,                    // IsBattleStart
               0x00,                    // CountdownToPlaneSync
               0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,  // CentreArea
               0x00, 0x00, 0x96, 0x43,   // Radius 300
               0x00, 0x00, 0x00, 0x3F};  // LerpValue 0.5
  EXPECT_EQ(w.data(), expect);

  // The same bytes read into a fresh copy give the same values.
  auto* other = tw->createObject("d")->addComponent<BattleRoyaleGamePlay>();
  NetReader r(w.data());
  other->readFull(r);
  // The reader must have used up the bytes exactly. A field read with the wrong width would shift
  // the ones after it and leave bytes over or run short.
  EXPECT_TRUE(r.finishedCleanly());
  EXPECT_EQ(other->View.get(), GameView::TPS);
  EXPECT_EQ(other->PlayersAlive.get(), 37);
  EXPECT_EQ(other->CentreArea.get(), (vec3{1, 2, 3}));
  EXPECT_EQ(other->LerpValue.get(), 0.5f);
}

// The base class and the derived class each write the complete mask before their own values, so
// the mask appears twice even when one level has nothing to send. Bits 1 and 5 give 0x02 + 0x20 =
// 0x22: the mask, PlayersAlive 0x25 from the base, the mask again, then CentreArea. Bits 4 and 7
// give 0x90, which is 144 and needs two packed bytes, 90 01.
TEST_F(ControllerBytes, DeltasWriteTheWholeMaskPerLevelThenTheDirtyValues) {
  struct Case {
    const char* name;
    uint32_t bits;
    Bytes expect;
  };
  const Case cases[] = {
      {"nothing dirty", 0, {0x00, 0x00}},
      {"bits 1 and 5", (1u << 1) | (1u << 5),
       {0x22, 0x25, 0x22, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40}},
      {"View as int32", 1u << 0, {0x01, 0x01, 0x00, 0x00, 0x00, 0x01}},
      {"countdown and lerp", (1u << 4) | (1u << 7), {0x90, 0x01, 0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3F}},
  };
  for (const Case& c : cases) {
    br->clearDirtyBits();
    // Bits are set by hand without touching the values, so a field can be sent although it did not
    // change. That keeps the payload the same for a given bit in each case.
    for (int b = 0; b < 32; ++b)
      if (c.bits & (1u << b)) br->setDirtyBit(static_cast<uint32_t>(b));
    EXPECT_EQ(delta(), c.expect) << c.name;
  }
}

TEST_F(ControllerBytes, AnIncomingLerpGoesThroughItsHookAndOtherBitsAreSkipped) {
  auto* other = tw->createObject("d")->addComponent<BattleRoyaleGamePlay>();
  // The packed mask 128 takes two bytes and comes once per level. Bit 7 belongs to the derived
  // level, so nothing stands between the two masks.
  const Bytes bytes{0x80, 0x01, 0x80, 0x01, 0x00, 0x00, 0x80, 0x3E};  // mask 0x80, LerpValue 0.25
  NetReader r(bytes);
  other->readDelta(r);
  EXPECT_TRUE(r.finishedCleanly());
  EXPECT_EQ(other->LerpValue.get(), 0.25f);
  // The fresh copy keeps its starting value, since bit 1 was not in the mask.
  EXPECT_EQ(other->PlayersAlive.get(), 0);
}

// ---- rules ----

TEST(BattleRoyale, ZoneFactorByMatchSizeAppliesOnlyInRoziModes) {
  // The factor depends on the pair of mode and player count, and both must match. AloneEas with 20
  // players multiplies by 3, while 21 players finds no factor and leaves the 30 s as they are.
  struct Case {
    ModelState mode;
    int players;
    float expectFirstTime;  // phase 0 is 30 s in the fixture
  };
  const Case cases[] = {
      {ModelState::AloneOrd, 40, 105.f},    // 3.5
      {ModelState::AloneEas, 20, 90.f},     // 3
      {ModelState::AloneDif, 60, 120.f},    // 4
      {ModelState::OrdinaryOrd, 40, 30.f},  // classic: unchanged
      {ModelState::AloneEas, 21, 30.f},     // another size keeps the times (never 0)
  };
  for (const Case& c : cases) {
    SessionOptions o;
    o.mode = c.mode;
    o.players = c.players;
    test::HostedMatch m(o);
    // The phase times are read after a few frames, once the controller has started and applied its
    // factor.
    m.stepFrames(3);
    auto* br = dynamic_cast<BattleRoyaleGamePlay*>(m.session().controller());
    ASSERT_NE(br, nullptr);
    EXPECT_FLOAT_EQ(br->DeadAreas[0].Time, c.expectFirstTime) << toString(c.mode) << " " << c.players;
    // Phase 1 lasts 20 s in the fixture and must be scaled by the same factor as phase 0. With 3.5
    // the first is 105 s and this one 105 / 30 * 20 = 70 s.
    EXPECT_FLOAT_EQ(br->DeadAreas[1].Time, c.expectFirstTime / 30.f * 20.f);
  }
}

// Two level events are expected per match: a general one with zeros, then one whose name, size and
// difficulty come from the mode. Ordinary modes give level_begin_0 and Alone modes level_begin_1.
TEST(BattleRoyale, StartSendsTheLevelEventsAndTheCentreComesFromTheScene) {
  struct Case {
    ModelState mode;
    int players;
    std::string second;
  };
  const Case cases[] = {
      {ModelState::OrdinaryEas, 20, "level_begin_0 20 easy"},
      {ModelState::OrdinaryDif, 40, "level_begin_0 40 difficult"},
      {ModelState::AloneOrd, 60, "level_begin_1 60 ordinary"},
  };
  for (const Case& c : cases) {
    SessionOptions o;
    o.mode = c.mode;
    o.players = c.players;
    test::HostedMatch m(o);
    m.stepFrames(3);
    std::vector<std::string> events;
    for (auto& call : m.plugin().callsTo("getGameProgress"))
      if (call.args[0].rfind("level_begin", 0) == 0) events.push_back(call.args[0] + " " + call.args[1] + " " + call.args[2]);
    // Comparing the whole list also catches a repeated event or a changed order, which a search
    // for single entries would miss.
    EXPECT_EQ(events, (std::vector<std::string>{"level_begin 0 0", c.second}));
    auto* br = dynamic_cast<BattleRoyaleGamePlay*>(m.session().controller());
    EXPECT_EQ(br->CentreArea.get(), (vec3{10, 0, 20}));
  }
}

// Both matches share one preference store, which stands for one profile. The first finds no
// FirstPlay value, reports the tutorial and shows the tip in place of the move button; the second
// finds the 1 that was stored and does the reverse.
TEST(BattleRoyale, FirstPlayTutorialOnlyOnTheFirstMatchOfAProfile) {
  auto prefs = std::make_shared<MemoryPrefs>();
  for (int match = 0; match < 2; ++match) {
    SessionOptions o;
    o.prefs = prefs;
    test::HostedMatch m(o);
    m.stepFrames(3);
    int tutorials = 0;
    // The comparison yields 0 or 1, so the sum is the number of tutorial events. A second one in
    // the same match would make it 2 and fail.
    for (auto& call : m.plugin().callsTo("getGameProgress")) tutorials += call.args[0] == "tutorial_begin";
    EXPECT_EQ(tutorials, match == 0 ? 1 : 0) << match;
    auto* hud = Valkor::of(m.world()).Hud.get();
    EXPECT_EQ(hud->allButtonsTip->activeSelf(), match == 0);
    EXPECT_EQ(hud->MoveBtn->activeSelf(), match == 1);
    EXPECT_EQ(prefs->getInt("FirstPlay"), 1);
  }
}

// The match's own profile writes (the tutorial flag, the player's id) check their status: a store
// that refuses them is reported in the log and the match plays on.
TEST(BattleRoyale, AProfileThatRefusesWritesIsReportedAndTheMatchPlaysOn) {
  auto prefs = std::make_shared<test::RefusingPrefs>();
  SessionOptions o;
  o.prefs = prefs;
  test::HostedMatch m(o);
  std::vector<std::string> errors;
  // The subscription begins after the match was built, so errors logged during construction are
  // not in this list. The total further down allows for exactly one such earlier error.
  m.world().log().subscribe([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) errors.emplace_back(text);
  });
  m.stepFrames(3);
  auto logged = [&](const std::string& text) {
    return std::count(errors.begin(), errors.end(), text);
  };
  EXPECT_EQ(logged("FirstPlay could not be saved: the test holds the lock"), 1);
  // The refused write leaves the store unchanged, so the flag still reads 0 and a later match on
  // this profile would count as a first play again.
  EXPECT_EQ(prefs->getInt("FirstPlay"), 0);
  // The id was made (and its write refused) while the session was set up.
  EXPECT_FALSE(Valkor::of(m.world()).gameManager->UserID.empty()) << "the id holds for this run";
  EXPECT_FALSE(prefs->hasKey("UID"));
  // The log's own counter includes the refused id write from the setup, which came before the
  // subscription. That is the extra 1.
  EXPECT_EQ(m.world().log().count(LogLevel::Error), errors.size() + 1);
  m.startBattle();
  EXPECT_TRUE(m.controller()->IsBattleStart);
}

// The countdown text is taken from the HUD lines of the timeline in the order they were written.
// The full list is compared, so a skipped, doubled or late number fails, and so does a missing
// empty text at the end.
TEST(BattleRoyale, CountdownGoesTenToOneThenEmptyAndTheLastChanceOfferComesOnce) {
  test::HostedMatch m;
  m.stepSeconds(14);  // the offer pauses the match for about a second of real time
  std::vector<std::string> countdown;
  for (auto& l : m.linesOf("hud"))
    if (l.rfind("CountdownText ", 0) == 0) countdown.push_back(l.substr(14));
  EXPECT_EQ(countdown, (std::vector<std::string>{"\"10\"", "\"9\"", "\"8\"", "\"7\"", "\"6\"", "\"5\"", "\"4\"",
                                                 "\"3\"", "\"2\"", "\"1\"", "\"\""}));
  EXPECT_EQ(m.count("panel InGameMenu open"), 1);
  EXPECT_EQ(m.count("hud infoText \"Fight now! The last chance to get a gun！\""), 1);
  // The ad queue asked for "121" once, 3 s of real time after the offer.
  int asked = 0;
  // Adds 1 for each call whose first argument is "121". Other calls to the same plugin method are
  // allowed and add nothing.
  for (auto& call : m.plugin().callsTo("U3dCallIOSBackString")) asked += call.args[0] == "121";
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(m.count("match battle start"), 1);
}

// The host is the one character in the match, so the battle is won as soon as the countdown ends.
// The rank is 1, the win panel opens and game time stops.
TEST(BattleRoyale, TheLastHumanStandingWinsOnceAndTheGameFreezes) {
  test::HostedMatch m;
  m.stepSeconds(14);
  auto* br = dynamic_cast<BattleRoyaleGamePlay*>(m.session().controller());
  ASSERT_TRUE(br->IsBattleStart);
  EXPECT_TRUE(br->IsBattleEnded);
  EXPECT_EQ(br->EndgameRanked, 1);
  EXPECT_EQ(m.count("match won rank 1"), 1);
  EXPECT_EQ(m.world().time().timeScale, 0);
  EXPECT_TRUE(Valkor::of(m.world()).Hud->IsPanelOpened("Win"));
  // With the time scale at 0 the frames still run. The win must be latched, or each of these
  // frames would find one human left and report another victory.
  m.stepSeconds(2);
  EXPECT_EQ(m.count("match won rank 1"), 1);
}

// Characters placed by the test: bots (NetID -1) and humans owned by a connection.
SceneObject* addCharacter(World& w, int netId, NetConnection* owner, bool alive = true) {
  // The id and the alive flag are set before the spawn, so the object already has its identity
  // when the network manager receives it. A null owner stands for a bot, which no connection
  // controls.
  SceneObject* o = w.instantiate(*w.findTemplate("PlayerCharacter"));
  auto* c = o->getComponent<CharacterSystem>();
  c->NetID = netId;
  c->IsAlive = alive;
  NetworkManager::of(w).spawn(o, owner);
  return o;
}

// A battle can end without a winner in two ways: the one survivor is a bot, or nobody survives.
// The battle must still be marked as ended in both, with no win line.
TEST(BattleRoyale, NoWinWhenABotSurvivesOrNobodyIsLeft) {
  for (bool botLast : {true, false}) {
    test::HostedMatch m;
    m.stepFrames(2);
    {
      WorldScope s(m.world());
      // Marking the existing players dead before adding the new character lets the new one alone
      // decide the outcome: a living bot in the first round, a dead one in the second.
      for (SceneObject* o : m.world().findObjectsWithTag("Player")) o->getComponent<CharacterSystem>()->IsAlive = false;
      addCharacter(m.world(), -1, nullptr, botLast);
    }
    m.stepSeconds(14);
    auto* br = dynamic_cast<BattleRoyaleGamePlay*>(m.session().controller());
    EXPECT_TRUE(br->IsBattleEnded) << botLast;
    EXPECT_EQ(m.count("match won rank 1"), 0) << botLast;
    EXPECT_EQ(br->PlayersAlive.get(), botLast ? 1 : 0);
  }
}

// The count follows the scene from frame to frame: characters that come, go, turn inactive and
// back, or lose the tag.
TEST(BattleRoyale, TheAliveCountFollowsCharactersThatComeGoOrTurnInactive) {
  test::HostedMatch m;
  m.stepFrames(2);
  WorldScope s(m.world());
  auto* br = dynamic_cast<BattleRoyaleGamePlay*>(m.session().controller());
  // The later counts are compared with this one, so the test does not depend on how many
  // characters the fixture places.
  int before = br->PlayersAlive.get();
  SceneObject* a = addCharacter(m.world(), -1, nullptr);
  SceneObject* b = addCharacter(m.world(), -1, nullptr);
  // This one is dead from the start and must not be counted, which is why three additions raise
  // the count by two.
  addCharacter(m.world(), -1, nullptr, false);
  m.stepFrames(1);
  EXPECT_EQ(br->PlayersAlive.get(), before + 2);
  a->setActive(false);
  m.stepFrames(1);
  EXPECT_EQ(br->PlayersAlive.get(), before + 1);
  a->setActive(true);
  m.stepFrames(1);
  EXPECT_EQ(br->PlayersAlive.get(), before + 2);
  m.world().destroy(b);
  // A destroyed object is given two frames to leave the count, where the other changes get one.
  // The test does not demand that the count drops in the very next frame.
  m.stepFrames(2);
  EXPECT_EQ(br->PlayersAlive.get(), before + 1);
  // The character is still active and alive here. Losing the tag is enough to drop it from the
  // count.
  a->tag = "Untagged";
  m.stepFrames(1);
  EXPECT_EQ(br->PlayersAlive.get(), before);
}

// The rank of a killed player is the number alive including that player. It must not depend on
// whether the alive flag has already been cleared, because the caller may ask before or after
// that.
TEST(BattleRoyale, AKilledPlayerLearnsTheRankItReached) {
  test::HostedMatch m;
  m.stepFrames(2);
  WorldScope s(m.world());
  auto* br = dynamic_cast<BattleRoyaleGamePlay*>(m.session().controller());
  NetConnection* local = NetworkManager::of(m.world()).localConnection();
  for (int i = 0; i < 4; ++i) addCharacter(m.world(), -1, nullptr);
  // With the player still counted alive (5 in all) and after the flag dropped, the rank is 5.
  EXPECT_EQ(br->rankOfKilled(local), 5);
  // NetID 0 is the local player, while the added bots carry -1. Clearing its flag leaves four
  // alive, and the rank has to add the victim back to reach 5 again.
  for (SceneObject* o : m.world().findObjectsWithTag("Player"))
    if (o->getComponent<CharacterSystem>()->NetID == 0) o->getComponent<CharacterSystem>()->IsAlive = false;
  EXPECT_EQ(br->rankOfKilled(local), 5);
  br->PlayerKilled(local);
  EXPECT_EQ(br->EndgameRanked, 5);
  EXPECT_EQ(m.count("match killed rank 5"), 1);
  br->PlayerKilled(nullptr);  // bots have no connection: only the log line
  EXPECT_EQ(m.count("match killed rank 5"), 1);
}

TEST(BattleRoyale, ClientsFollowTheCountdownAndTheAliveCount) {
  test::HostedMatch host;
  test::JoinedClient client(host);
  std::vector<std::string> clientLines;
  Timeline::of(client.world()).subscribe([&](std::string_view k, std::string_view t) {
    if (k == "hud") clientLines.push_back(std::string(t));
  });
  // Nine seconds at 60 frames a second stop short of the empty text that ends the countdown. The
  // loop below needs a number in each entry, since std::stoi throws when it finds no digit.
  client.stepBoth(60 * 9);
  auto* copy = dynamic_cast<BattleRoyaleGamePlay*>(client.session().controller());
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isServer());
  EXPECT_EQ(copy->PlayersAlive.get(), 1);
  std::vector<std::string> countdown;
  for (auto& l : clientLines)
    if (l.rfind("CountdownText ", 0) == 0) countdown.push_back(l.substr(14));
  // The state arrives at most once a second: the client counts down in whole seconds, in order,
  // and may miss a value that lived for less than one of its updates.
  ASSERT_GE(countdown.size(), 6u);
  EXPECT_EQ(countdown[0], "\"10\"");
  // substr(1) drops the opening quote and std::stoi stops at the closing one, so "\"10\"" becomes
  // 10. A strict decrease allows gaps such as 8 to 6 but no repeats.
  for (size_t i = 1; i < countdown.size(); ++i)
    EXPECT_LT(std::stoi(countdown[i].substr(1)), std::stoi(countdown[i - 1].substr(1)));
  EXPECT_TRUE(Valkor::of(client.world()).Hud->AliveText->text() == "1 Alive");
}

// A client that joins while the battle runs sees the battle, the zone and its phase at once, and is
// never told to gather its gear.
TEST(BattleRoyale, AClientJoiningDuringTheBattleFollowsTheZoneAtOnce) {
  ContentData d = content::minimal();
  // The first phase is shortened in each zone table, so the result does not depend on which one
  // the match uses. Waiting 5 s and closing for 2 s brings phase 1 at second 7, well before the 15
  // s stepped below.
  for (auto& phases : d.zones) {
    phases[0].Time = 5;
    phases[0].EscapeTime = 2;
  }
  test::HostedMatch host({}, d);
  host.stepFrames(2);
  host.addCharacter({10, 0, 20});  // a bot at the centre: the battle does not end with the player alone
  host.startBattle();
  host.stepGameSeconds(15);
  auto* br = host.controller();
  ASSERT_EQ(br->currentArea, 1) << "phase 1 runs";

  // The client gets the same content as the host. It works out timings from its own tables, so
  // differing data would show a wrong timer even with correct synced state.
  test::JoinedClient client(host, d);
  std::vector<std::string> gather;
  Timeline::of(client.world()).subscribe([&](std::string_view k, std::string_view t) {
    if (k == "broadcast" && t.find("Gather the gear") != std::string_view::npos) gather.emplace_back(t);
  });
  // The handshake and the scene load, then one send interval of the controller.
  client.stepBoth(30);
  // Converts the controller's send interval to frames and adds one, so at least one update falls
  // into the wait. An interval of 1 s would give 61 frames.
  client.stepBoth(static_cast<int>(br->sendInterval * 60) + 1);
  auto* copy = dynamic_cast<BattleRoyaleGamePlay*>(client.session().controller());
  ASSERT_NE(copy, nullptr);
  ASSERT_FALSE(copy->isServer());
  EXPECT_TRUE(copy->IsBattleStart.get());
  EXPECT_EQ(copy->CentreArea.get(), br->CentreArea.get());
  EXPECT_EQ(copy->Radius.get(), br->Radius.get());
  EXPECT_EQ(copy->currentArea, br->currentArea);
  EXPECT_NEAR(copy->GetTimeToNextArea(), br->GetTimeToNextArea(), 0.5f) << "the minimap's timer";
  ASSERT_TRUE(copy->lastDeadArea);
  EXPECT_EQ(copy->lastDeadArea->transform.localScale, br->lastDeadArea->transform.localScale);
  // The streamed text is evaluated when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(gather.empty()) << gather.front();
}

// One broadcast on the host must appear once on each side. The same call on a client is refused
// with a log line, not an exception, so the test looks for that line in the client's log.
TEST(BattleRoyale, BroadcastReachesEveryHudAndIsRefusedOnAClient) {
  test::HostedMatch host;
  test::JoinedClient client(host);
  std::vector<std::string> clientLog, clientBroadcasts;
  client.world().log().subscribe([&](LogLevel, std::string_view t) { clientLog.emplace_back(t); });
  Timeline::of(client.world()).subscribe([&](std::string_view k, std::string_view t) {
    if (k == "broadcast") clientBroadcasts.emplace_back(t);
  });
  client.stepBoth(20);
  {
    WorldScope s(host.world());
    host.session().controller()->Broadcast("hello", 3);
  }
  // A few frames let the call travel from the host to the client before either timeline is
  // examined.
  client.stepBoth(5);
  EXPECT_EQ(host.count("broadcast \"hello\" 3s"), 1);
  EXPECT_EQ(std::count(clientBroadcasts.begin(), clientBroadcasts.end(), "\"hello\" 3s"), 1);
  {
    WorldScope s(client.world());
    client.session().controller()->Broadcast("nope", 1);
  }
  EXPECT_NE(std::find(clientLog.begin(), clientLog.end(), "RPC Function RpcBroadcastText called on client."),
            clientLog.end());
}

}  // namespace
}  // namespace valkor
