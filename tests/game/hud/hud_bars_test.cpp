// The HUD's view of the player's character: the health and reserve bars, the ammunition line of
// the held weapon and the equipped-item shortcuts, on the host and on a joined client, and what a
// dead player's HUD switches off.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/input.h"
#include "engine/ui_rect.h"
#include "game/character/human_character.h"
#include "game/core/valkor.h"
#include "game/hud/gui_item_equipped_loader.h"
#include "game/hud/hud_state.h"
#include "game/hud/minimap.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/netgame/player_connector.h"
#include "game/ui/player_hud_canvas.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "support/item_fixture.h"

namespace valkor {
namespace {

constexpr int kPointer = 30;

struct Bars : test::ItemMatch {
  Bars() { stepFrames(5); }
  PlayerHUDCanvas& hud() { return *Valkor::of(world()).Hud; }
  void give(const std::string& key) {
    ItemData* d = item(key);
    inventory()->AddItemByItemData(d, 1, d->NumTag.get(), -1);
  }
  FPSWeaponEquipment* held() {
    FPSItemEquipment* h = inventory()->FPSEquipment.get();
    return h ? h->as<FPSWeaponEquipment>() : nullptr;
  }
  EquippedShortcut& shortcut(size_t i) { return *hud().Equipped->Shortcuts.at(i); }
  std::string shown(size_t i) {
    ItemStack s = shortcut(i).current();
    return s && s->Item ? s->Item->key : "-";
  }
  // A tap of the pointer on a shortcut: down and up over it, a frame each.
  void tap(size_t i) {
    auto k = shortcut(i).getComponent<RectTransform>()->screenCorners();
    vec2 at{(k[0].x + k[2].x) / 2, (k[0].y + k[2].y) / 2};
    Input& in = Input::of(world());
    in.setPointerPosition(at);
    in.touchBegin(kPointer, at);
    stepFrames(1);
    in.touchEnd(kPointer);
    stepFrames(2);
  }
};

TEST(HudBars, TheBarsAndTheAmmunitionLineFollowThePlayersCharacter) {
  Bars m;
  WorldScope s(m.world());
  HumanCharacter* p = m.player();
  ASSERT_NE(p, nullptr);
  p->HP = 60;
  p->Pill = 30;
  m.give("ak");
  ASSERT_NE(m.held(), nullptr);
  m.held()->Ammo = 12;
  m.stepFrames(3);
  PlayerHUDCanvas& hud = m.hud();
  EXPECT_EQ(hud.HPbar->Value, 60);
  EXPECT_EQ(hud.HPbar->ValueMax, p->HPmax);
  EXPECT_FLOAT_EQ(hud.HPbar->Bar->size().x, hud.HPbar->BarBG->size().x * 60 / p->HPmax);
  EXPECT_EQ(hud.WaterBar->Value, 30);
  EXPECT_EQ(hud.WaterBar->ValueMax, p->PillMax);
  EXPECT_EQ(hud.AmmoText->text(), m.held()->Info);
  EXPECT_EQ(hud.AmmoText->text().substr(0, 3), "12/");

  nlohmann::json j = nlohmann::json::parse(hudStateJson(m.world()));
  EXPECT_DOUBLE_EQ(j["bars"]["hp"].get<double>(), 0.6);
  EXPECT_DOUBLE_EQ(j["bars"]["water"].get<double>(), 0.3);
  EXPECT_EQ(j["texts"]["ammo"], m.held()->Info);

  // A heal and a spent round reach the HUD in the next frames; so does a maximum of 0, which
  // leaves the bar's width as it was.
  p->HP = 90;
  m.held()->Ammo = 11;
  m.stepFrames(2);
  EXPECT_EQ(hud.HPbar->Value, 90);
  EXPECT_EQ(hud.AmmoText->text().substr(0, 3), "11/");
  float width = hud.HPbar->Bar->size().x;
  p->HPmax = 0;
  m.stepFrames(2);
  EXPECT_EQ(hud.HPbar->Bar->size().x, width);
  EXPECT_EQ(nlohmann::json::parse(hudStateJson(m.world()))["bars"]["hp"], nullptr);
}

TEST(HudBars, ADeadPlayersHudSwitchesOffItsCanvasAndCrosshairs) {
  Bars m;
  WorldScope s(m.world());
  m.stepFrames(2);
  PlayerHUDCanvas& hud = m.hud();
  ASSERT_TRUE(hud.Canvas->activeSelf());
  hud.Crosshair->object().setActive(true);
  m.player()->IsAlive = false;
  m.stepFrames(2);
  EXPECT_FALSE(hud.Canvas->activeSelf());
  for (const Ref<Image>& i : {hud.Crosshair, hud.CrosshairHit, hud.CrosshairScope}) EXPECT_FALSE(i->object().activeSelf());
  EXPECT_FALSE(hud.live);
}

TEST(HudBars, TheMapViewClosesWhileThePlayerAimsThroughTheScope) {
  Bars m;
  WorldScope s(m.world());
  PlayerHUDCanvas& hud = m.hud();
  hud.OpenPanelByName("Map");
  m.stepFrames(2);
  EXPECT_TRUE(hud.IsPanelOpened("Map")) << "no scope: the map stays";
  EXPECT_EQ(hud.Map->Player.get(), &m.player()->object());
  hud.CrosshairScope->object().setActive(true);
  m.stepFrames(1);
  EXPECT_FALSE(hud.IsPanelOpened("Map"));
}

TEST(HudShortcuts, EachShowsItsWeaponPointATapTakesItIntoTheHandsAndTheResetEmptiesThem) {
  Bars m;
  WorldScope s(m.world());
  m.give("ak");
  m.give("pistol");  // the pistol is in the hands now
  m.stepFrames(2);
  // The points in order: two rifles, the pistol, the melee weapon, the grenade.
  EXPECT_EQ(m.shown(0), "ak");
  EXPECT_EQ(m.shown(1), "-");
  EXPECT_EQ(m.shown(2), "pistol");
  EXPECT_TRUE(m.shortcut(2).InHands);
  EXPECT_FALSE(m.shortcut(0).InHands);
  EXPECT_EQ(m.shortcut(0).ItemName->text(), m.item("ak")->ItemName);

  m.tap(0);
  ASSERT_NE(m.held(), nullptr);
  EXPECT_EQ(m.held()->ItemID, m.item("ak")->ItemID);
  EXPECT_TRUE(m.shortcut(0).InHands);
  EXPECT_FALSE(m.shortcut(2).InHands);
  nlohmann::json j = nlohmann::json::parse(hudStateJson(m.world()));
  EXPECT_EQ(j["shortcuts"][0], (nlohmann::json{{"in_hands", true}, {"item", "ak"}}));
  EXPECT_EQ(j["shortcuts"][1], nullptr);

  // An empty shortcut takes nothing into the hands.
  m.tap(1);
  EXPECT_EQ(m.held()->ItemID, m.item("ak")->ItemID);

  m.hud().ResetAllHud();
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(m.shown(i), "-") << i;
    EXPECT_EQ(m.shortcut(i).ItemName->text(), "") << i;
  }
}

// A joined client's HUD shows its own character: the health the server gives it and the weapon
// in its own hands.
TEST(HudBars, AJoinedClientsHudShowsItsOwnCharacter) {
  test::ItemMatch host;
  test::JoinedClient client{host, test::itemContent()};
  client.stepBoth(20);
  client.requestSpawn();
  client.stepBoth(20);
  CharacterInventory* mine = nullptr;
  for (CharacterInventory* i : client.world().findObjectsOfType<CharacterInventory>())
    if (i->character && i->character->computeIsMine()) mine = i;
  ASSERT_NE(mine, nullptr);
  CharacterSystem* onHost = nullptr;
  for (CharacterSystem* c : host.world().findObjectsOfType<CharacterSystem>())
    if (c->identity() && c->identity()->netId == mine->identity()->netId) onHost = c;
  ASSERT_NE(onHost, nullptr);
  {
    WorldScope s(host.world());
    onHost->HP = 55;
  }
  {
    WorldScope s(client.world());
    ItemData* ak = Valkor::of(client.world()).itemManager->itemByKey("ak");
    mine->AddItemByItemData(ak, 1, 30, -1);
  }
  client.stepBoth(10);
  PlayerHUDCanvas& hud = *Valkor::of(client.world()).Hud;
  EXPECT_EQ(hud.HPbar->Value, 55);
  FPSItemEquipment* held = mine->FPSEquipment.get();
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(held->Info.empty());
  EXPECT_EQ(hud.AmmoText->text(), held->Info);
  EXPECT_EQ(hud.Equipped->Shortcuts.at(0)->ItemName->text(), "ak");
  PlayerHUDCanvas& hostHud = *Valkor::of(host.world()).Hud;
  EXPECT_EQ(hostHud.HPbar->Value, 100) << "the host's HUD shows the host's own player";
}

}  // namespace
}  // namespace valkor
