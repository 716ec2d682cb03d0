// The character roster and shop on the menu scene: each card's rule by index, buying with coins
// (exactly the price, short coins, a store that fails), unlocking by advertisement, the wheel
// cards, the free coins and the coin roll; and the saved characters: the default "Becky", the
// name check of the creation screen, the clamp of the applied model, badges and the bridge's
// player name. Then the shipped roster.json and its checks.

#include <filesystem>
#include <functional>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/tween.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/core/word_filter.h"
#include "game/frontend/character_creator_canvas.h"
#include "game/frontend/gui_character_preset.h"
#include "game/netgame/main_menu_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/session/session.h"
#include "game/ui/dialog_m.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "support/fake_plugin.h"
#include "support/refusing_prefs.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

const std::string kData = VALKOR_DATA_DIR;

// Each card gets its own price, so paying for the wrong card shows as a wrong balance: card 0
// costs 100, card 3 costs 400.
int priceOf(int index) { return 100 * (index + 1); }

// The minimal content with the two panels these tests open and a full set of cards. How each card
// is acquired comes from acquireOf(), the rule by index that the content check also holds a roster
// to.
ContentData rosterContent() {
  ContentData d = content::minimal();
  d.menuPanels.push_back({"Roster", false});
  d.menuPanels.push_back({"CharacterCreator", false});
  // Indexed by the numeric value of CharacterAcquire, so the words have to stand in the order of
  // its values.
  static const char* kWords[] = {"owned", "coins", "advertisement", "wheel", "calendar"};
  for (int i = 0; i < GUICharacterPreset::kCards; ++i)
    d.roster.push_back({i, "Card " + std::to_string(i), priceOf(i), kWords[static_cast<int>(acquireOf(i))],
                        "sprite" + std::to_string(i)});
  return d;
}

// A device on the menu scene with the roster, an in-memory profile (or the one given) and a fake
// plug-in.
struct Menu {
  std::shared_ptr<test::FakePlugin> plugin = std::make_shared<test::FakePlugin>();
  std::shared_ptr<Prefs> prefs;
  std::unique_ptr<Session> session;

  // The profile callback runs before the session is made, since the menu reads the saved
  // characters as it starts. It writes through memory(), so values can be planted even in a store
  // that refuses writes.
  explicit Menu(std::function<void(Prefs&)> profile = {}, std::shared_ptr<Prefs> store = std::make_shared<MemoryPrefs>())
      : prefs(std::move(store)) {
    if (profile) profile(memory());
    SessionOptions o;
    o.plugin = plugin;
    o.prefs = prefs;
    o.headlessPlayer = false;
    session = std::make_unique<Session>(rosterContent(), o);
    session->enterMenu();
    step(3);
    // The shared tip is needed for the cases where no advertisement is ready. It starts hidden so
    // that a test can see it being switched on.
    run([&] {
      SceneObject* t = world().createObject("tip");
      t->setActive(false);
      Valkor::of(world()).tip = t;
    });
    // Copied before the clearing, so a test can still look at the start while its own checks see
    // only what came later.
    startCalls = plugin->calls();
    plugin->clearCalls();
  }
  std::vector<test::FakePlugin::Call> startCalls;  // what the plug-in saw while the menu started
  // Where a profile's values are set up: the store itself, or the values behind a refusing one.
  Prefs& memory() {
    if (auto* r = dynamic_cast<test::RefusingPrefs*>(prefs.get())) return r->values();
    if (auto* r = dynamic_cast<test::KeyRefusingPrefs*>(prefs.get())) return r->values();
    return *prefs;
  }
  World& world() { return session->world(); }
  void step(int frames) {
    WorldScope s(world());
    world().stepFrames(frames);
  }
  template <class F>
  void run(F f) {
    WorldScope s(world());
    f();
  }
  // Any object of the menu by name, shown or not.
  SceneObject* find(const std::string& name) {
    // Searches depth first from the menu's own object, and the first match wins. Objects outside
    // the menu, such as the tip made above, are not found this way.
    std::function<SceneObject*(SceneObject*)> search = [&](SceneObject* o) -> SceneObject* {
      if (o->name == name) return o;
      for (SceneObject* c : o->children())
        if (SceneObject* f = search(c)) return f;
      return nullptr;
    };
    return menu() ? search(&menu()->object()) : nullptr;
  }
  // Acts as a press: a button that is not interactable ignores it, but a hidden one still answers.
  // The assertions leave only the lambda, so a missing button is reported and the frame still
  // runs.
  void tap(const std::string& name) {
    run([&] {
      SceneObject* o = find(name);
      ASSERT_NE(o, nullptr) << name;
      Button* b = o->getComponent<Button>();
      ASSERT_NE(b, nullptr) << name;
      if (b->interactable) b->onClick.call();
    });
    step(1);
  }
  MainMenuManager* menu() { return MainMenuManager::menu(world()); }
  void openRoster() {
    run([&] { menu()->OpenPanelByName("Roster"); });
    step(2);
  }
  GUICharacterPreset* card(int i) {
    SceneObject* o = find("Character" + std::to_string(i));
    return o ? o->getComponent<GUICharacterPreset>() : nullptr;
  }
  GUICharacterPresetLoader* loader() { return find("CharacterPresetLoader")->getComponent<GUICharacterPresetLoader>(); }
  CharacterCreatorCanvas* creator() { return CharacterCreatorCanvas::Instance(world()); }
  CharacterManager* roster() { return Valkor::of(world()).characterManager.get(); }
  int coins() { return pref::read(memory(), pref::coin); }
  bool owns(int i) { return pref::read(memory(), pref::GetCharacterN, i) == 1; }
  bool on(const Ref<SceneObject>& o) { return o && o->activeSelf(); }
  bool homeOpen() { return menu()->IsPanelOpened("Home"); }
  bool sent(std::string_view event, std::string_view param) {
    for (auto& c : plugin->calls())
      if (c.args.size() >= 2 && c.args[0] == event && c.args[1] == param) return true;
    return false;
  }
};

TEST(Roster, EachCardFollowsTheRuleOfItsIndex) {
  Menu m;
  m.openRoster();
  EXPECT_TRUE(m.owns(0)) << "the first showing owns character 0";
  for (int i = 0; i < GUICharacterPreset::kCards; ++i) {
    SCOPED_TRACE(i);
    GUICharacterPreset* c = m.card(i);
    ASSERT_NE(c, nullptr);
    bool owned = i == 0;
    EXPECT_EQ(c->btnSelect->interactable, owned);
    EXPECT_EQ(m.on(c->locked), !owned);
    EXPECT_EQ(m.on(c->getButton), !owned);
    EXPECT_EQ(m.on(c->hidecharacter), acquireOf(i) == CharacterAcquire::Wheel);
    if (i > 0) {
      EXPECT_FALSE(m.owns(i)) << "the first showing writes only character 0";
    }
  }
  EXPECT_EQ(m.card(17)->Name->text(), "Card 17");

  // The wheel cards open the wheel and the home page; once owned they show their fixed names.
  for (int i : {12, 14, 17}) {
    // Getting a wheel card leads to the home page, so each round opens the roster again. It also
    // closes the wheel left open by the round before, or the check would pass on the old panel.
    m.run([&] { m.menu()->OpenPanelByName("Roster"); });
    m.loader()->panelLuckdraw->setActive(false);
    m.step(1);
    m.tap("BuyCharacter" + std::to_string(i));
    EXPECT_TRUE(m.on(m.loader()->panelLuckdraw)) << i;
    EXPECT_TRUE(m.homeOpen()) << i;
    EXPECT_EQ(m.coins(), 0);
  }
  // Written to the store from outside while the home page is up; showing the roster again makes
  // the cards reread their ownership.
  for (int i : {12, 14, 17}) ASSERT_TRUE(pref::write(m.memory(), pref::GetCharacterN, i, 1));
  m.run([&] { m.menu()->OpenPanelByName("Roster"); });
  m.step(1);
  EXPECT_EQ(m.card(12)->Name->text(), "Offender");
  EXPECT_EQ(m.card(14)->Name->text(), "Doctor");
  EXPECT_EQ(m.card(17)->Name->text(), "Voldemort");
  EXPECT_FALSE(m.on(m.card(17)->hidecharacter));
  EXPECT_TRUE(m.card(17)->btnSelect->interactable);

  // The calendar's characters have no buy action, whatever the balance.
  ASSERT_TRUE(pref::write(m.memory(), pref::coin, 100000));
  m.plugin->clearCalls();
  for (int i : {15, 16}) {
    // Called directly rather than through a button, so the method itself has to refuse: no coins,
    // ownership, tip or plug-in call may change.
    m.run([&] { m.card(i)->Buy(); });
    EXPECT_FALSE(m.owns(i));
    EXPECT_TRUE(m.on(m.card(i)->locked));
  }
  EXPECT_EQ(m.coins(), 100000);
  EXPECT_FALSE(m.on(m.loader()->tip));
  EXPECT_TRUE(m.plugin->calls().empty());
}

TEST(Roster, BuyingWithCoins) {
  // Exactly the price: 0 coins left, the card owned and presented, the balance shown.
  Menu m([](Prefs& p) { (void)pref::write(p, pref::coin, priceOf(3)); });
  // The balance is 400, the price of card 3, so the comparison has to let equal amounts through.
  m.openRoster();
  m.tap("BuyCharacter3");
  EXPECT_EQ(m.coins(), 0);
  EXPECT_TRUE(m.owns(3));
  GUICharacterPreset* c = m.card(3);
  EXPECT_TRUE(c->btnSelect->interactable);
  EXPECT_FALSE(m.on(c->locked));
  EXPECT_FALSE(m.on(c->getButton));
  EXPECT_TRUE(m.on(m.loader()->characterItem));
  EXPECT_EQ(m.loader()->itemName->text(), "Card 3");
  EXPECT_EQ(m.loader()->itemImage->sprite, "sprite3");
  EXPECT_EQ(m.loader()->coinText->text(), "0");
  EXPECT_TRUE(m.sent("buy_content", "3"));
  // An owned card is never paid again.
  ASSERT_TRUE(pref::write(m.memory(), pref::coin, 10000));
  m.run([&] { c->Buy(); });
  EXPECT_EQ(m.coins(), 10000);

  // Short coins over a locked card: the tip; over a card whose lock is hidden: nothing.
  ASSERT_TRUE(pref::write(m.memory(), pref::coin, priceOf(5) - 1));
  m.run([&] { m.card(5)->Buy(); });
  EXPECT_TRUE(m.on(m.loader()->tip));
  EXPECT_FALSE(m.owns(5));
  // Reset so that the second attempt shows whether it raises the tip itself. Card 6 costs 700 and
  // the balance is 599, so the coins are short there too, and only the hidden lock makes the
  // difference.
  m.loader()->tip->setActive(false);
  m.card(6)->locked->setActive(false);
  m.run([&] { m.card(6)->Buy(); });
  EXPECT_FALSE(m.on(m.loader()->tip));
  EXPECT_FALSE(m.owns(6));
  EXPECT_EQ(m.coins(), priceOf(5) - 1);
}

TEST(Roster, AFailedPurchaseLeavesCoinsAndTheCardAsTheyWereWithANotice) {
  // The store refuses the character's key: the price, written in the same transaction, stays.
  auto refusing = std::make_shared<test::KeyRefusingPrefs>("GetCharacter2");
  // 5000 coins easily cover the 300 of card 2, so the refused key is the one cause of failure.
  // Were price and ownership written apart, the coins could be gone with the card still locked.
  Menu m([](Prefs& p) { (void)pref::write(p, pref::coin, 5000); }, refusing);
  m.openRoster();
  m.tap("BuyCharacter2");
  EXPECT_EQ(m.coins(), 5000);
  EXPECT_FALSE(m.owns(2));
  EXPECT_TRUE(m.on(m.card(2)->locked));
  EXPECT_FALSE(m.card(2)->btnSelect->interactable);
  EXPECT_FALSE(m.on(m.loader()->characterItem));
  // The purchase is reported to the plug-in only when it has been stored.
  EXPECT_FALSE(m.sent("buy_content", "2"));
  DialogM* dialog = DialogM::_Instance(m.world());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(m.on(dialog->panel));
  EXPECT_NE(dialog->text->text().find("could not be saved"), std::string::npos) << dialog->text->text();
}

TEST(Roster, AnAdvertisementUnlockPaysOnlyWhenThePlugInReportsTheReward) {
  Menu m;
  m.openRoster();
  // Not ready: the shared tip, nothing shown.
  m.tap("BuyCharacter9");
  EXPECT_TRUE(m.on(Valkor::of(m.world()).tip));
  EXPECT_TRUE(m.plugin->sentIds().empty());
  Valkor::of(m.world()).tip->setActive(false);

  // Ready, then closed without a reward: still locked.
  m.plugin->ready("73");
  // Showing the advertisement is a request with id 73, and the tap by itself unlocks nothing. The
  // reward comes back later as a call with the same id.
  m.tap("BuyCharacter9");
  EXPECT_EQ(m.plugin->sentIds(), (std::vector<std::string>{"73"}));
  m.plugin->sdkCall("106");
  m.step(2);
  EXPECT_FALSE(m.owns(9));
  EXPECT_TRUE(m.on(m.card(9)->locked));

  // Shown again and rewarded: owned, presented, no coins taken.
  m.tap("BuyCharacter9");
  // ready() was not called again: an advertisement closed without a reward leaves the offer open
  // for another try.
  m.plugin->sdkCall("73");
  m.step(2);
  EXPECT_TRUE(m.owns(9));
  EXPECT_FALSE(m.on(m.card(9)->locked));
  EXPECT_TRUE(m.on(m.loader()->characterItem));
  EXPECT_EQ(m.loader()->itemName->text(), "Card 9");
  EXPECT_EQ(m.coins(), 0);
  EXPECT_TRUE(m.sent("buy_content", "9"));
}

TEST(Roster, FreeCoinsTheCoinRollAndTheWayHome) {
  Menu m([](Prefs& p) { (void)pref::write(p, pref::coin, 40); });
  m.openRoster();
  EXPECT_EQ(m.loader()->coinText->text(), "40");
  m.tap("ADCoin");
  EXPECT_TRUE(m.on(Valkor::of(m.world()).tip)) << "not ready: the shared tip";
  m.plugin->ready("58");
  m.tap("ADCoin");
  m.plugin->sdkCall("58");
  m.step(2);
  EXPECT_EQ(m.coins(), 240);
  EXPECT_EQ(tweens(m.world()).restarts("fly1"), 1);
  EXPECT_EQ(m.loader()->coinText->text(), "240");

  // The roll shows digits in the width of the balance, three for 240, and stopping it puts the
  // balance itself back.
  m.run([&] { m.loader()->ChangeCoin(); });
  m.step(1);
  std::string rolled = m.loader()->coinText->text();
  EXPECT_EQ(rolled.size(), 3u);
  EXPECT_EQ(rolled.find_first_not_of("0123456789"), std::string::npos) << rolled;
  m.run([&] { m.loader()->StopChangeCoin(); });
  m.step(1);
  EXPECT_EQ(m.loader()->coinText->text(), "240");

  // Selecting an owned card makes it the saved character's model and goes home.
  m.tap("Character0");
  EXPECT_TRUE(m.homeOpen());
  EXPECT_TRUE(m.sent("select_content", "0"));
  m.openRoster();
  m.tap("ReturnHome");
  EXPECT_TRUE(m.homeOpen());
  m.run([&] { m.loader()->ClearCanvas(); });
  m.step(1);
  EXPECT_TRUE(m.loader()->Canvas->children().empty());
}

TEST(SavedCharacters, AnEmptyListCreatesBeckyAndTheBridgeLearnsThePlayersName) {
  Menu m;
  // The first is the list of keys and the second the name kept under the key. For the default both
  // are the same word.
  EXPECT_EQ(m.memory().getString("CHARACTERS"), "Becky");
  EXPECT_EQ(m.memory().getString("CHARACTER_Becky"), "Becky");
  EXPECT_EQ(pref::read(m.memory(), pref::user_name), "Becky");
  ASSERT_EQ(m.roster()->Characters.size(), 1u);
  EXPECT_EQ(m.roster()->SelectedCharacter.PlayerName, "Becky");
  EXPECT_EQ(selectedCharacterName(m.world()), "Becky");
  EXPECT_TRUE(m.homeOpen());
  // The preview stands at the preview point under the name the spawned character carries.
  ASSERT_TRUE(m.creator()->preview);
  EXPECT_EQ(m.creator()->preview->name, content::kPlayerTemplate);
  m.run([&] {
    ASSERT_NE(UnityCallSDK::Instance(), nullptr);
    // The bridge holds the name of the character object, the same as the preview's, and not the
    // player's name Becky.
    EXPECT_EQ(UnityCallSDK::Instance()->player, content::kPlayerTemplate);
  });
  for (auto& c : m.startCalls)
    EXPECT_TRUE(c.args.empty() || c.args[0] != "create_name") << "the default character is not the player's creation";
}

TEST(SavedCharacters, ASavedListIsReadAsStoredAndAFailedDefaultStillPlaysBecky) {
  // Two usable keys remain of the four entries. Index 4 is kept although the content has only one
  // template, since the clamp belongs to applying a model and not to reading the list. Bo has no
  // stored index and gets 0.
  Menu m([](Prefs& p) {
    (void)p.setString("CHARACTERS", "k1,,k1,k2");
    (void)p.setString("CHARACTER_k1", "Ana");
    (void)p.setInt("CharacterIndex_k1", 4);
    (void)p.setString("CHARACTER_k2", "Bo");
  });
  ASSERT_EQ(m.roster()->Characters.size(), 2u) << "empty and repeated keys are skipped";
  EXPECT_EQ(m.roster()->Characters[0], (CharacterData{"Ana", "k1", 4}));
  EXPECT_EQ(m.roster()->Characters[1], (CharacterData{"Bo", "k2", 0}));
  EXPECT_EQ(selectedCharacterName(m.world()), "Ana");

  // A name stored before characters were saved is kept; one the check refuses is not.
  for (const auto& c : {std::pair{"Ana", "Ana"}, {"a,b", "Becky"}}) {
    // The comma separates keys in CHARACTERS, so "a,b" stored as it is would read back as two
    // keys; the default takes its place.
    Menu n([&](Prefs& p) { (void)pref::write(p, pref::user_name, c.first); });
    EXPECT_EQ(n.memory().getString("CHARACTERS"), c.second);
    EXPECT_EQ(selectedCharacterName(n.world()), c.second);
  }

  auto refusing = std::make_shared<test::RefusingPrefs>();
  // The default character lives in memory for this run though its keys could not be written.
  Menu r({}, refusing);
  EXPECT_EQ(selectedCharacterName(r.world()), "Becky");
  EXPECT_FALSE(r.memory().hasKey("CHARACTERS"));
}

TEST(SavedCharacters, TypedNamesAreCheckedBeforeAnythingIsStored) {
  Menu m;
  // The filter's only word; xBaDwOrDx below shows that it is found inside a longer name and in
  // other letter case.
  m.run([&] { WordFilter::of(m.world()).setList("badword"); });
  struct Case {
    std::string name;
    bool stored;
  };
  // Comma and bar have a meaning in the stored keys, the first between keys and the second before
  // the number of a repeated name. 7F is a control character, C2 85 is the two-byte form of the
  // control character U+0085, and FF is never valid UTF-8. The last name shows that letters
  // outside ASCII are allowed.
  const Case cases[] = {
      {"", false},       {"a,b", false},  {"a|b", false},      {"tab\there", false}, {"nl\n", false},
      {"\x7f", false},   {"\xc2\x85x", false}, {"xBaDwOrDx", false}, {"\xff", false},
      {"Zed", true},     {"玩家", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.plugin->clearCalls();
    // Accepted names stay in the list from one case to the next, so each case compares with the
    // list as it was just before.
    std::string before = m.memory().getString("CHARACTERS");
    // A tip left over from the case before would make the next check pass by itself.
    m.find("NameErrorTip")->setActive(false);
    m.run([&] {
      m.menu()->OpenPanelByName("CharacterCreator");
      m.creator()->nameInput->setText(c.name);
    });
    m.tap("CreateCharacterButton");
    m.step(2);
    EXPECT_EQ(m.on(m.creator()->errorTip), !c.stored);
    if (c.stored) {
      EXPECT_EQ(m.memory().getString("CHARACTERS"), before + "," + c.name);
      EXPECT_EQ(pref::read(m.memory(), pref::user_name), c.name);
      EXPECT_EQ(Valkor::of(m.world()).gameManager->UserName, c.name);
      EXPECT_EQ(selectedCharacterName(m.world()), c.name);
      EXPECT_TRUE(m.homeOpen());
      EXPECT_TRUE(m.sent("create_name", ""));
    } else {
      EXPECT_EQ(m.memory().getString("CHARACTERS"), before);
      EXPECT_NE(pref::read(m.memory(), pref::user_name), c.name);
      EXPECT_FALSE(m.sent("create_name", ""));
    }
  }
  // A name saved twice gets a key of its own; creating clears the framework's saved players.
  ASSERT_TRUE(m.memory().setString("PLAYERS", "p1"));
  ASSERT_TRUE(m.memory().setString("ITEM_p1", "x"));
  m.run([&] { EXPECT_TRUE(m.creator()->CreateCharacter("Zed")); });
  m.step(2);
  // The list holds keys, not names: the second Zed is stored as Zed|2, and the first keeps its own
  // key.
  EXPECT_EQ(m.memory().getString("CHARACTERS"), "Becky,Zed,玩家,Zed|2");
  EXPECT_EQ(m.roster()->SelectedCharacter.CharacterKey, "Zed|2");
  EXPECT_FALSE(m.memory().hasKey("PLAYERS"));
  EXPECT_FALSE(m.memory().hasKey("ITEM_p1"));
}

TEST(SavedCharacters, TheAppliedModelIsClampedToTheTemplatesAndBadgesChooseAndRemove) {
  Menu m;
  ASSERT_EQ(m.roster()->CharacterPresets.size(), 1u);
  std::vector<CharacterPreset> presets = m.roster()->CharacterPresets;
  // Three copies of the one template give valid indexes 0 to 2, enough to test below, within and
  // beyond the range.
  m.roster()->CharacterPresets = {presets[0], presets[0], presets[0]};
  for (const auto& c : {std::pair{-3, 0}, {1, 1}, {2, 2}, {3, 2}, {99, 2}}) {
    m.run([&] {
      // ChangeCharacter() stores the number and SetCharacter() applies it, clamped: -3 becomes 0
      // and 99 becomes 2. Clamping on use leaves the stored choice intact for content with more
      // templates.
      m.creator()->ChangeCharacter(c.first);
      m.creator()->SetCharacter();
    });
    EXPECT_EQ(m.roster()->CharacterIndex, c.second) << c.first;
  }
  EXPECT_EQ(m.memory().getInt("CharacterIndex_Becky"), 99) << "the stored number is kept as it is";
  GameManager* gm = Valkor::of(m.world()).gameManager.get();
  EXPECT_EQ(gm->UserName, "Becky");
  EXPECT_EQ(gm->CharacterKey, "Becky");
  // Without templates nothing changes.
  m.roster()->CharacterPresets.clear();
  gm->UserName = "kept";
  m.run([&] { m.creator()->SetCharacter(); });
  // 2 is what the loop left. With no templates there is no range to clamp to, so SetCharacter()
  // leaves both the index and the game manager alone.
  EXPECT_EQ(m.roster()->CharacterIndex, 2);
  EXPECT_EQ(gm->UserName, "kept");
  m.roster()->CharacterPresets = presets;

  // The badges list the saved characters; an empty name cannot be played; removing characters.
  m.run([&] { EXPECT_TRUE(m.creator()->CreateCharacter("Zed")); });
  m.run([&] { m.menu()->OpenPanelByName("CharacterCreator"); });
  m.step(3);
  SceneObject* badges = m.find("CharacterBadges");
  ASSERT_NE(badges, nullptr);
  // One badge per saved character, in the order of the list; the number in CharacterBadge0 and
  // DeleteCharacter1 is that position.
  ASSERT_EQ(badges->children().size(), 2u);
  auto* becky = badges->children()[0]->getComponent<CharacterBadge>();
  EXPECT_EQ(becky->Name->text(), "Becky");
  m.tap("CharacterBadge0");
  EXPECT_EQ(selectedCharacterName(m.world()), "Becky");
  CharacterBadge* nameless = becky;
  nameless->Character.PlayerName.clear();
  m.run([&] {
    // Zed is selected first so that playing the nameless badge, were it to work, would change the
    // selection.
    m.creator()->SelectCharacter({"Zed", "Zed", 0});
    nameless->PlayThisCharacter();
  });
  EXPECT_EQ(selectedCharacterName(m.world()), "Zed");
  m.tap("DeleteCharacter1");
  m.step(2);
  EXPECT_EQ(m.memory().getString("CHARACTERS"), "Becky");
  EXPECT_FALSE(m.memory().hasKey("CHARACTER_Zed"));
  // Removing the last one makes a new default under the player's stored name.
  m.run([&] { m.creator()->RemoveCharacter(0); });
  m.step(3);
  // user_name still says Zed although that character was deleted, so the new default takes that
  // name instead of Becky.
  EXPECT_EQ(m.memory().getString("CHARACTERS"), "Zed");
  EXPECT_EQ(selectedCharacterName(m.world()), "Zed");
  EXPECT_EQ(m.roster()->Characters.size(), 1u);
}

TEST(RosterContent, TheShippedCardsAndTheirChecks) {
  ContentData d;
  std::string error;
  ASSERT_TRUE(content::load(kData, d, error)) << error;
  ASSERT_EQ(d.roster.size(), 18u);
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(d.roster[static_cast<size_t>(i)].index, i);
    if (acquireOf(i) == CharacterAcquire::Coins) {
      EXPECT_GT(d.roster[static_cast<size_t>(i)].price, 0) << i;
    }
  }
  ASSERT_TRUE(d.wheel);

  struct Case {
    const char* text;
    const char* mentions;
  };
  // Each text breaks one rule: a way of acquiring that does not fit the index, an index one past
  // the last card 17, a repeated index, an empty name and a negative price. The text in mentions
  // has to appear in the error, so a failure for another reason does not pass unnoticed.
  const Case cases[] = {
      {R"({"cards": [{"index": 12, "name": "X", "acquired": "coins"}]})", "card 12 is acquired by \"wheel\""},
      {R"({"cards": [{"index": 18, "name": "X", "acquired": "coins"}]})", "index"},
      {R"({"cards": [{"index": 1, "name": "X", "acquired": "coins"}, {"index": 1, "name": "Y", "acquired": "coins"}]})",
       "listed twice"},
      {R"({"cards": [{"index": 1, "name": "", "acquired": "coins"}]})", "name"},
      {R"({"cards": [{"index": 1, "name": "X", "price": -5, "acquired": "coins"}]})", "price"},
  };
  for (const Case& c : cases) {
    // The shipped files are copied and roster.json alone is replaced, so the failure comes from
    // the roster and not from a file that is absent.
    test::TempDir dir;
    for (const auto& e : std::filesystem::directory_iterator(kData))
      if (e.is_regular_file()) std::filesystem::copy_file(e.path(), dir.path() / e.path().filename());
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before load() reads it.
    std::ofstream(dir.path() / "roster.json", std::ios::trunc) << c.text;
    ContentData out;
    std::string why;
    EXPECT_FALSE(content::load(dir.path().string(), out, why)) << c.text;
    EXPECT_NE(why.find(c.mentions), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace valkor
