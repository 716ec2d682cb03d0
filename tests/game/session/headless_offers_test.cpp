// The headless player's answers to the paused offers, by its offer policy: the weapon that runs
// dry opens the ammunition offer, and whatever the player answers, the game runs again after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/character/character_system.h"
#include "game/character/player_input_controller.h"
#include "game/core/valkor.h"
#include "game/hud/get_ad_weapon.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/netgame/player_connector.h"
#include "game/session/headless_player.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "platform/pref_keys.h"
#include "platform/services.h"
#include "support/item_fixture.h"

namespace valkor {
namespace {

// Plays matches in which the headless player answers the paused offers, and checks what it is
// granted, what it pays and that time runs again. The policy goes into the session options here,
// and DryRifle builds a match from them with a rifle in hand and bags in the panels. A test opens
// an offer by firing the last round or through the HUD, steps time so the player can choose, and
// delivers the reward through the fake plug-in where the choice needs one. The last test uses a
// host and a joined client instead, where the same shot must leave the panel closed.
SessionOptions withOffers(OfferPolicy p) {
  SessionOptions o;
  o.policy.offers = p;
  return o;
}

// The host's player with a rifle, one round left and nothing in reserve; the ammunition offer
// holds one bag whose items are bandage and ammo, the supply panel a coin bag and an AK bag.
struct DryRifle : test::ItemMatch {
  // The base class is constructed before the members, so world() is ready here. The scope then
  // lasts as long as the fixture.
  WorldScope scope{world()};
  FPSWeaponEquipment* weapon = nullptr;
  PlayerHUDCanvas* hud = nullptr;
  explicit DryRifle(OfferPolicy p) : test::ItemMatch(test::itemContent(), withOffers(p)) {
    // With the input controllers off, shots come only from the OnAction() call in runDry().
    for (auto* input : world().findObjectsOfType<PlayerInputController>()) input->setEnabled(false);
    inventory()->AddItemByItemData(item("ak"), 1, -1, -1);
    stepFrames(2);
    weapon = inventory()->FPSEquipment ? inventory()->FPSEquipment->as<FPSWeaponEquipment>() : nullptr;
    hud = Valkor::of(world()).Hud.get();
    // A constructor cannot use the fatal ASSERT macros, because they return from the function. A
    // failure here is recorded and construction goes on, which is why hud is tested again below.
    EXPECT_NE(weapon, nullptr);
    EXPECT_NE(hud, nullptr);
    if (hud && hud->bulletPanel) bag<GetADWeaponBullet>(hud->bulletPanel.get(), 0);
  }
  template <class Entry>
  Entry* bag(SceneObject* panel, int id) {
    auto* e = world().createObject("Bag" + std::to_string(id), panel)->addComponent<Entry>();
    e->id = id;
    // granted() reports keys in the order of the grant lines, so the expected lists name bandage
    // before ammo as well.
    e->items = {Ref<ItemData>(item("bandage")), Ref<ItemData>(item("ammo"))};
    e->select = world().createObject("Taken", &e->object());
    e->select->setActive(false);
    e->btnSelect = world().createObject("Select", &e->object());
    return e;
  }
  void runDry() {
    // Set just before the shot, so that one OnAction() takes the magazine from 1 to 0, which opens
    // the offer.
    weapon->Ammo = 1;
    stepFrames(1);
    weapon->OnAction();
  }
  bool ammoOffer() { return hud->bulletPanel && hud->bulletPanel->activeSelf(); }
  std::vector<std::string> granted() {
    std::vector<std::string> keys;
    // Keeps the text before the first space, the item key. Without a space find() gives npos and
    // the whole line is kept.
    for (const std::string& l : linesOf("grant")) keys.push_back(l.substr(0, l.find(' ')));
    return keys;
  }
};

TEST(HeadlessOffers, TheDryWeaponsOfferEndsWithTheGameRunningWhateverThePolicy) {
  // One row for each outcome: a ready placement grants the bag under Accept and under Coins, while
  // an unready one or a refusal grants nothing.
  struct Case {
    OfferPolicy policy;
    bool ready;  // placement "77"
    std::vector<std::string> granted;
  };
  const std::vector<std::string> bag{"bandage", "ammo"};
  for (const Case& c : std::vector<Case>{{OfferPolicy::Accept, true, bag},
                                         {OfferPolicy::Accept, false, {}},
                                         {OfferPolicy::Coins, true, bag},
                                         {OfferPolicy::Decline, true, {}}}) {
    SCOPED_TRACE(static_cast<int>(c.policy));
    DryRifle m(c.policy);
    if (c.ready) m.plugin().ready("77");
    m.runDry();
    ASSERT_TRUE(m.ammoOffer());
    EXPECT_TRUE(PauseHolds::of(m.world()).held("bullet")) << "the offer pauses under its own hold";
    EXPECT_EQ(m.world().time().timeScale, 0);
    // The time scale is 0 here, so the player's answer must not depend on scaled game time.
    m.stepSeconds(1.2);
    // Only these cases wait for a reward. In the others the panel must close without any call from
    // the plug-in.
    if (c.policy != OfferPolicy::Decline && c.ready) {
      EXPECT_TRUE(m.ammoOffer()) << "the player waits for the reward";
      m.plugin().sdkCall("77");
      m.stepFrames(2);
    }
    m.stepSeconds(1.2);
    EXPECT_FALSE(m.ammoOffer());
    EXPECT_EQ(m.granted(), c.granted);
    // Asks about holds of any name, not just "bullet", so one left behind by another part of the
    // offer fails too.
    EXPECT_FALSE(PauseHolds::of(m.world()).paused());
    EXPECT_EQ(m.world().time().timeScale, 1) << "the game runs again";
  }
}

TEST(HeadlessOffers, TheSupplyPanelTakesTheFirstReadyBagOrWithCoinsTheFirstBagPaidFor) {
  struct Case {
    OfferPolicy policy;
    int coins;
    std::vector<std::string> placements;  // ready
    // Bags 1 and 2 belong to placements "61" and "62", the id plus 60. Bag 0 is the one paid for
    // with coins.
    int taken;                            // bag id taken, -1: none
  };
  // Under Coins, 5000 pays the 500 for bag 0 although "61" is ready. With only 100 the player
  // falls back to the ready placement "62" and takes bag 2.
  for (const Case& c : std::vector<Case>{{OfferPolicy::Accept, 5000, {"61", "62"}, 1},
                                         {OfferPolicy::Accept, 5000, {"62"}, 2},
                                         {OfferPolicy::Accept, 5000, {}, -1},
                                         {OfferPolicy::Coins, 5000, {"61"}, 0},
                                         {OfferPolicy::Coins, 100, {"62"}, 2},
                                         {OfferPolicy::Decline, 5000, {"61"}, -1}}) {
    // Puts policy and bag into one number for the failure message: the policy's value times 100,
    // plus the bag id.
    SCOPED_TRACE(static_cast<int>(c.policy) * 100 + c.taken);
    DryRifle m(c.policy);
    ASSERT_TRUE(m.hud->weaponAD);
    for (int id : {0, 1, 2}) m.bag<GetADWeapon>(m.hud->weaponAD.get(), id);
    ASSERT_TRUE(platform(m.world()).prefs->setInt("coin", c.coins));
    for (const std::string& p : c.placements) m.plugin().ready(p);
    m.hud->ShowADWeapon();
    m.stepSeconds(1.2);
    // Bag 0 needs no reward call, since the coins have already paid for it.
    if (c.taken > 0) {
      m.plugin().sdkCall(std::to_string(c.taken + 60));
      m.stepFrames(2);
    }
    m.stepSeconds(1.2);
    EXPECT_FALSE(m.hud->showgift) << "closed after the choice";
    EXPECT_EQ(m.world().time().timeScale, 1);
    // For a purchase this is 5000 - 4500 = 500; in each other case the balance must be untouched.
    int spent = c.coins - pref::read(*platform(m.world()).prefs, pref::coin);
    EXPECT_EQ(spent, c.taken == 0 ? 500 : 0);
    std::vector<std::string> expected;
    if (c.taken >= 0) expected = {"bandage", "ammo"};
    EXPECT_EQ(m.granted(), expected);
  }
}

TEST(HeadlessOffers, AJoinedClientsWeaponRunDryOpensNoOffer) {
  test::ItemMatch host;
  test::JoinedClient client{host, test::itemContent()};
  // Host and client are separate worlds, so both are stepped together to let their messages cross.
  // The spawn request gets its own 30 frames for the same reason.
  client.stepBoth(20);
  client.requestSpawn();
  client.stepBoth(30);
  CharacterSystem *onHost = nullptr, *mine = nullptr;
  // The same character exists twice, once in each world. Both copies must be there before the
  // inventory is used.
  onHost = client.mineOnHost();
  mine = client.mine();
  ASSERT_TRUE(onHost && mine);
  auto* inv = mine->getComponent<CharacterInventory>();
  ASSERT_NE(inv, nullptr);
  {
    // The owning copy, the client's own, holds the inventory.
    WorldScope s(client.world());
    inv->AddItemByItemData(Valkor::of(client.world()).itemManager->itemByKey("ak"), 1, -1, -1);
  }
  client.stepBoth(10);
  // The rest of the test acts inside the client's world, so its scope stays open to the end.
  WorldScope s(client.world());
  FPSWeaponEquipment* weapon = inv && inv->FPSEquipment ? inv->FPSEquipment->as<FPSWeaponEquipment>() : nullptr;
  ASSERT_NE(weapon, nullptr);
  PlayerHUDCanvas* hud = Valkor::of(client.world()).Hud.get();
  ASSERT_TRUE(hud && hud->bulletPanel);
  // Closed by hand first, so an active panel after the shot could only have been opened by it.
  hud->bulletPanel->setActive(false);
  weapon->Ammo = 1;
  weapon->OnAction();
  // Without this check a shot that never happened would also leave the panel closed and pass.
  EXPECT_EQ(weapon->Ammo, 0) << "the round was fired";
  EXPECT_FALSE(hud->bulletPanel->activeSelf()) << "offers are the host's own player's";
  EXPECT_EQ(client.world().time().timeScale, 1);
}

}  // namespace
}  // namespace valkor
