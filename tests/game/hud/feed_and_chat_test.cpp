/*
 * Exercises what a player sees and types during a hosted match: kill announcements, the score row,
 * the damage flash, the crosshair, the shop and the chat. The tests change state or call a
 * component directly, step frames so that its update runs, and then read widget fields or the
 * lines the match has logged. They hold a WorldScope around those direct calls. The last case adds
 * a client world, where a chat command travels to the host and comes back to both logs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/immediate_ui.h"
#include "engine/input.h"
#include "game/character/human_character.h"
#include "game/core/game_manager.h"
#include "game/core/rich_text.h"
#include "game/core/valkor.h"
#include "game/hud/chat_log.h"
#include "game/hud/crosshair.h"
#include "game/hud/gui_kill_badge.h"
#include "game/hud/screen_damage.h"
#include "game/match/battle_royale_game_play.h"
#include "game/match/players_manager.h"
#include "game/match/score_manager.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "game/world/item_shop.h"
#include "net/network_manager.h"
#include "support/game_fixture.h"

namespace valkor {
namespace {

struct Match : test::HostedMatch {
  Match() {
    stepFrames(5);
    addCharacter({5, 0, 5});  // a bot: the battle does not end with the player alone
  }
  CharacterSystem* player() { return Valkor::of(world()).playerManager->PlayingCharacter.get(); }
  GUIKillBadgeManager* badges() { return GUIKillBadgeManager::Instance(world()); }
  ChatLog* chat() { return controller()->getComponent<ChatLog>(); }
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    // Entries whose badge is gone are skipped, so the size counts the live rows, oldest first.
    for (auto& b : badges()->badgeList)
      if (b) out.push_back(b->KillText->text());
    return out;
  }
};

// ---- the kill list and the kill announcement ----

TEST(KillList, TheFifthRowExpiresTheOldestAndEveryRowLivesFiveSeconds) {
  Match m;
  m.stepGameSeconds(6);  // a row expired at time 0 lies in the past
  WorldScope s(m.world());
  for (const char* killer : {"a", "b", "c", "d"}) m.badges()->PushKillText(killer, "v", "Eliminate");
  m.stepFrames(1);
  EXPECT_EQ(m.rows().size(), 4u);
  m.badges()->PushKillText("e", "v", "Eliminate");
  EXPECT_EQ(m.rows().size(), 5u) << "the oldest goes at the next frame";
  m.stepFrames(1);
  ASSERT_EQ(m.rows().size(), 4u);
  EXPECT_EQ(m.rows().front(), "b <color='#F0C200FF'>Eliminate</color> v");
  auto* second = m.badges()->badgeList[1]->getComponent<RectTransform>();
  auto* first = m.badges()->badgeList[0]->getComponent<RectTransform>();
  ASSERT_TRUE(first && second);
  EXPECT_LT(second->anchoredPosition.y, first->anchoredPosition.y) << "one below the other";
  // The remaining rows are at most two frames older than this step, so 4.9 seconds keep them under
  // five. Another 0.2 takes even the one pushed last past the limit.
  m.stepGameSeconds(4.9);
  EXPECT_EQ(m.rows().size(), 4u);
  m.stepGameSeconds(0.2);
  EXPECT_TRUE(m.rows().empty());
}

TEST(KillList, EveryKillIsAnnouncedWithNamesEscapedAndTheKillersOwnPopup) {
  Match m;
  WorldScope s(m.world());
  int me = Valkor::of(m.world()).gameManager->PlayerNetID;
  ScoreManager* score = m.controller()->getComponent<ScoreManager>();
  PlayersManager* list = m.controller()->playersManager.get();
  ASSERT_NE(score, nullptr);
  ASSERT_NE(list, nullptr);
  // An empty name makes the announcement fall back to N/A.
  list->UpdatePlayerInfo(me, "", "");
  score->UpdateScore(me, -1, 1);  // the player, with no name, kills a bot
  std::vector<std::string> feed = m.linesOf("feed");
  ASSERT_EQ(feed.size(), 2u) << "the kill list and the killer's popup";
  // rfind with position 0 matches at the start alone, so this is a prefix test. The logged text
  // begins with a quote.
  EXPECT_EQ(feed[0].rfind("\"N/A(1) <color='#F0C200FF'>Eliminate</color> ", 0), 0u) << feed[0];
  // "</color> " is nine characters long. The rest is the victim's name with the closing quote, so
  // a lone quote would mean an empty name.
  std::string botName = feed[0].substr(feed[0].find("</color> ") + 9);
  EXPECT_NE(botName, "\"") << "a bot gets a made-up name";
  PlayerHUDCanvas* hud = Valkor::of(m.world()).Hud.get();
  EXPECT_EQ(hud->KillFeed->KillCount->text(), "Kill 1");
  EXPECT_EQ(hud->KillFeed->KillDetail->text().rfind("N/A Eliminate ", 0), 0u);

  list->UpdatePlayerInfo(me, "<b>me", "");
  score->UpdateScore(-1, me, 2);  // a bot kills the player: no popup
  feed = m.linesOf("feed");
  ASSERT_EQ(feed.size(), 3u);
  // The expected text is built with the same clean and escape steps in the same order, so the test
  // does not depend on what they make of the tag.
  std::string name = PlayersManager::clean("<b>me");
  EXPECT_NE(feed[2].find(escapeRichText(name)), std::string::npos) << feed[2];
  EXPECT_EQ(feed[2].find("<b>"), std::string::npos) << "a name never passes for markup";
  std::string second = m.linesOf("feed")[2];
  score->UpdateScore(-1, me, 2);
  EXPECT_NE(m.linesOf("feed")[3], second) << "a fresh name each time";
}

TEST(ScoreBar, ShowsItsPlayersRowEnabledOnlyOnceFilled) {
  Match m;
  WorldScope s(m.world());
  int me = Valkor::of(m.world()).gameManager->PlayerNetID;
  m.controller()->playersManager->UpdatePlayerInfo(me, "<i>ann", "");
  m.controller()->playersManager->AddScore(me, 3, 1);
  SceneObject* row = m.world().createObject("row");
  auto* bar = row->addComponent<GUIScoreBar>();
  // The texts are wired before the frame runs, because the row looks its player up by id and fills
  // them in its update.
  for (Ref<Text>* t : {&bar->Name, &bar->Kills, &bar->Deads}) *t = m.world().createObject("t", row)->addComponent<Text>();
  bar->Player = me;
  bar->Name->setEnabled(true);
  m.stepFrames(1);
  EXPECT_EQ(bar->Name->text(), escapeRichText(PlayersManager::clean("<i>ann")));
  EXPECT_EQ(bar->Kills->text(), "3");
  EXPECT_EQ(bar->Deads->text(), "1");
  EXPECT_TRUE(bar->Deads->enabled());
}

// ---- the damage flash and the crosshair ----

TEST(ScreenDamage, ALossFlashesAndFadesByAQuarterAFrameAndAHealNeverFlashes) {
  Match m;
  WorldScope s(m.world());
  auto* flash = m.world().createObject("flash")->addComponent<ScreenDamage>();
  flash->DamageSprite = flash->object().addComponent<Image>();
  CharacterSystem* p = m.player();
  // The first frame records 80 as the value to compare with. The drop to 60 then sets the flash to
  // 1, and each frame multiplies it by 0.75: 0.75, then 0.5625.
  p->HP = 80;
  m.stepFrames(1);
  EXPECT_FLOAT_EQ(flash->alpha, 0) << "the first health seen is no loss";
  p->HP = 60;
  m.stepFrames(1);
  EXPECT_NEAR(flash->alpha, 0.75f, 1e-4) << "1, less a quarter in the same frame";
  m.stepFrames(1);
  EXPECT_NEAR(flash->alpha, 0.5625f, 1e-4);
  EXPECT_NEAR(flash->DamageSprite->color.a, flash->alpha, 1e-6);
  // After sixty more frames the flash is practically gone, so a flash caused by the heal would
  // stand out.
  m.stepFrames(60);
  float faded = flash->alpha;
  p->HP = 90;
  m.stepFrames(1);
  EXPECT_LE(flash->alpha, faded);
}

TEST(Crosshair, TheHitMarkerShowsForItsDurationOnTheLocalPlayersWeaponOnly) {
  Match m;
  WorldScope s(m.world());
  PlayerHUDCanvas* hud = Valkor::of(m.world()).Hud.get();
  // The weapon hangs below the player's object, which is how the crosshair finds its character
  // when it is added.
  SceneObject* weapon = m.world().createObject("weapon", &m.player()->object());
  auto* c = weapon->addComponent<Crosshair>();
  c->CrosshairImg = "cross";
  c->CrosshairZoomImg = "scope";
  c->CrosshairHit = "hit";
  ASSERT_EQ(c->fpsController.get(), m.player());
  m.stepFrames(1);
  EXPECT_TRUE(hud->Crosshair->object().activeSelf());
  EXPECT_FALSE(hud->CrosshairHit->object().activeSelf()) << "no marker before a hit";
  EXPECT_FALSE(hud->CrosshairScope->object().activeSelf());
  c->zooming = true;
  m.stepFrames(1);
  EXPECT_TRUE(hud->CrosshairScope->object().activeSelf());
  EXPECT_FALSE(hud->Crosshair->object().activeSelf());
  c->Hit();
  double t = m.world().time().time;
  int marked = 0;
  while (m.world().time().time < t + 0.4) {
    m.stepFrames(1);
    bool on = hud->CrosshairHit->object().activeSelf();
    // Checked every frame for twice the marker's duration, so both a marker that vanishes early
    // and one that stays on are caught.
    EXPECT_EQ(on, m.world().time().time < t + 0.2) << m.world().time().time - t;
    marked += on;
  }
  // Makes sure the loop saw enough frames inside the 0.2 seconds to mean something.
  EXPECT_GT(marked, 5);

  SceneObject* other = m.world().createObject("bot weapon", &m.addCharacter({9, 0, 9})->object());
  auto* theirs = other->addComponent<Crosshair>();
  // This weapon is not zooming and has no image. If it drove the display, the scope would be
  // switched off.
  theirs->CrosshairImg = "";
  m.stepFrames(1);
  EXPECT_TRUE(hud->CrosshairScope->object().activeSelf()) << "another character's weapon drives nothing";
}

// ---- the shop ----

TEST(ItemShop, BuyGivesOneOfTheRowsItemToThePlayer) {
  Match m;
  WorldScope s(m.world());
  auto* shop = m.world().createObject("shop")->addComponent<ItemShop>();
  shop->Items = {{"Bandage", "bandage.png", "bandage"}, {"Water", "water.png", "water"}};
  std::vector<std::string> given;
  // The shop hands the purchase to this callback; recording the key for the local player alone
  // also checks who receives it.
  shop->AddItem = [&](CharacterSystem& c, const ItemShop::Entry& e) {
    if (&c == m.player()) given.push_back(e.key);
  };
  m.stepFrames(1);
  ASSERT_NE(gui(m.world()).find(m.world(), GuiElement::Kind::Label, "Water"), nullptr);
  EXPECT_EQ(gui(m.world()).find(m.world(), GuiElement::Kind::Label, "Water")->y, 80);
  // The interface is rebuilt each frame, so a frame must run before the label can be found and
  // another before the click is handled. The second row starts at 80, and 25 further down is
  // inside it.
  gui(m.world()).click(450, 80 + 25);
  m.stepFrames(1);
  EXPECT_EQ(given, (std::vector<std::string>{"water"}));
}

// ---- chat ----

TEST(ChatLog, KeepsTheLastFiftyLinesAndFadesWhenIdle) {
  Match m;
  WorldScope s(m.world());
  ChatLog* chat = m.chat();
  ASSERT_NE(chat, nullptr);
  chat->AddLog("hi");
  EXPECT_EQ(chat->Log, "\nhi");
  // "hi" and m0 to m59 make 61 lines; the newest fifty are m10 to m59.
  for (int i = 0; i < 60; ++i) chat->AddLog("m" + std::to_string(i));
  EXPECT_EQ(chat->Log.rfind("\nm10\nm11", 0), 0u) << "fifty kept, each after its line break";
  EXPECT_EQ(std::count(chat->Log.begin(), chat->Log.end(), '\n'), 50);
  EXPECT_TRUE(chat->showLog);
  m.stepGameSeconds(5.1);
  EXPECT_FALSE(chat->showLog);
  Input::of(m.world()).setKey(Key::Return, true);
  m.stepFrames(1);
  Input::of(m.world()).setKey(Key::Return, false);
  EXPECT_TRUE(chat->ActiveChat);
  EXPECT_TRUE(chat->showLog) << "opening the input shows the log again";
  chat->Clear();
  EXPECT_EQ(chat->Log, "");
}

TEST(ChatLog, ReturnOnTypedTextSendsItOnceAndClosesTheInput) {
  Match m;
  WorldScope s(m.world());
  ChatLog* chat = m.chat();
  Input& in = Input::of(m.world());
  in.setKey(Key::Return, true);
  m.stepFrames(1);
  // The key is released for a frame so that the next press counts as a new one.
  in.setKey(Key::Return, false);
  m.stepFrames(1);
  ASSERT_TRUE(chat->ActiveChat);
  // Typed text needs an open input field, so this follows the press that opens the chat.
  gui(m.world()).type("gg <b>wp</b>");
  m.stepFrames(1);
  // The input keeps the markup as typed; the tags are gone in the logged line, after sending.
  EXPECT_EQ(chat->chattext, "gg <b>wp</b>");
  in.setKey(Key::Return, true);
  m.stepFrames(1);
  in.setKey(Key::Return, false);
  m.stepFrames(1);
  EXPECT_FALSE(chat->ActiveChat);
  EXPECT_EQ(chat->chattext, "");
  auto lines = m.linesOf("chat");
  // One line, although another frame ran after the sending press.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" : </color>gg wp"), std::string::npos) << lines[0];
}

TEST(ChatLine, TheServerStripsCutsAndEscapes) {
  EXPECT_EQ(CharacterSystem::chatLine("ann", "<color=red>hi</color>"), "<color=yellow>ann : </color>hi");
  // The two parts are treated differently: tags in the message are removed and its line break
  // becomes a space, while a "<" in the name is kept and defused with a zero-width space.
  EXPECT_EQ(CharacterSystem::chatLine("<b>x", "a\nb"), "<color=yellow><\u200Bb>x : </color>a b");
  EXPECT_EQ(CharacterSystem::chatLine("ann", "<b></b>  "), "") << "nothing left to say";
  std::string body;
  for (int i = 0; i < 300; ++i) body += "字";
  std::string line = CharacterSystem::chatLine("ann", body);
  // The character takes three bytes in UTF-8, so 200 code points are 600 bytes. Counting bytes
  // instead would cut the message short and could split a character.
  EXPECT_EQ(line.size(), std::string("<color=yellow>ann : </color>").size() + 200 * 3) << "200 code points";
}

// A hosted match with a remote client whose character chats.
TEST(ChatLog, ChatFromAJoinedClientArrivesRebuiltAndEscapedOnEveryCopy) {
  test::HostedMatch host;
  host.stepFrames(2);
  host.addCharacter({10, 0, 20});
  test::JoinedClient client(host);
  client.stepBoth(20);
  client.requestSpawn();
  client.stepBoth(20);
  HumanCharacter* remote = nullptr;
  // On the host, the client's character is the one with a connection that is not local; the null
  // check passes over characters without one.
  for (HumanCharacter* c : host.world().findObjectsOfType<HumanCharacter>())
    if (c->connectionToClient() && !c->connectionToClient()->isLocal) remote = c;
  ASSERT_NE(remote, nullptr);
  {
    WorldScope s(host.world());
    remote->UserName = "<b>bob";  // whatever the name holds, it shows as text
  }
  client.stepBoth(5);
  HumanCharacter* own = nullptr;
  // In the client's world the same character is recognised by its authority, which the command
  // below is sent with.
  for (HumanCharacter* c : client.world().findObjectsOfType<HumanCharacter>())
    if (c->hasAuthority()) own = c;
  ASSERT_NE(own, nullptr);
  {
    WorldScope s(client.world());
    // The message imitates a server-built line with another sender's name. Its tags are stripped
    // and the real name goes in front, so "admin : " ends up as plain message text.
    own->command(&CharacterSystem::CmdSendMessage, std::string("<color=yellow>admin : </color>hi <size=99>all"));
  }
  client.stepBoth(10);
  std::string expected = "<color=yellow><\u200Bb>bob : </color>admin : hi all";
  for (World* w : {&host.world(), &client.world()}) {
    NetworkGameplayManager* match = Valkor::of(*w).NetworkGameplay.get();
    ASSERT_NE(match, nullptr);
    ChatLog* chat = match->getComponent<ChatLog>();
    ASSERT_NE(chat, nullptr);
    // Comparing the whole log also shows that each world received the line once.
    EXPECT_EQ(chat->Log, "\n" + expected) << w->name();
  }
}

}  // namespace
}  // namespace valkor
