#include "game/hud/hud_state.h"

#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "game/character/character_system.h"
#include "game/character/human_character.h"
#include "game/character/mouse_lock.h"
#include "game/core/valkor.h"
#include "game/hud/change_package.h"
#include "game/hud/fly_btn_manager.h"
#include "game/hud/get_ad_weapon.h"
#include "game/hud/gui_item_equipped_loader.h"
#include "game/hud/loot_views_state.h"
#include "game/items/item_data.h"
#include "game/hud/minimap.h"
#include "game/netgame/player_manager.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

namespace {

using json = nlohmann::json;

// A value to one decimal, as a decimal number reads (not the float's binary neighbour).
double tenth(float v) { return std::round(static_cast<double>(v) * 10) / 10; }

json textOf(const Ref<Text>& t) { return t ? json(t->text()) : json(nullptr); }

json barOf(const Ref<ValueBar>& b) {
  if (!b) return nullptr;
  float f = b->fraction();
  return f < 0 ? json(nullptr) : json(std::round(static_cast<double>(f) * 1000) / 1000);
}

json circleOf(const Ref<RectTransform>& r) {
  if (!r) return nullptr;
  if (!r->object().activeSelf()) return json{{"on", false}};
  return json{{"on", true},
              {"x", tenth(r->anchoredPosition.x)},
              {"y", tenth(r->anchoredPosition.y)},
              {"width", tenth(r->sizeDelta.x)}};
}

bool shown(const Ref<SceneObject>& o) { return o && o->activeInHierarchy(); }

// The centre of an object's rectangle on the screen, in whole pixels; true for one without any.
json placeOf(SceneObject& o) {
  auto* r = o.getComponent<RectTransform>();
  if (!r) return true;
  std::array<vec2, 4> c = r->screenCorners();
  vec2 mid = (c[0] + c[2]) * 0.5f;
  return json{{"x", std::lround(mid.x)}, {"y", std::lround(mid.y)}};
}

// The offers on the HUD that do not pause: the carousel's bag on screen (its id, null while the
// carousel is hidden), where the drifting supply button is (null while hidden), and whether the
// fixed one that replaces it on the ground shows.
json offersJson(World& w) {
  ChangePackage* carousel = ChangePackage::_Instance(w);
  GetADWeapon* bag = carousel ? carousel->shown() : nullptr;
  FlyBtnManager* fly = FlyBtnManager::_Instance(w);
  return {{"carousel", bag ? json(bag->id) : json(nullptr)},
          {"fly_button", fly && shown(fly->currengFlyBtn) ? placeOf(*fly->currengFlyBtn) : json(nullptr)},
          {"supply_button", fly && shown(fly->flyBtn)}};
}

}  // namespace

std::string hudStateJson(World& w) {
  Valkor& v = Valkor::of(w);
  PlayerHUDCanvas* hud = v.Hud.get();
  json j = json::object();
  if (!hud) return j.dump();
  j["texts"] = {{"alive", textOf(hud->AliveText)},
                {"countdown", textOf(hud->CountdownText)},
                {"broadcast", textOf(hud->BroadcastText)},
                {"ammo", textOf(hud->AmmoText)}};
  j["bars"] = {{"hp", barOf(hud->HPbar)}, {"water", barOf(hud->WaterBar)}};
  // The view the player sees: the corner minimap, or the map view while that one is off.
  Minimap* map = hud->MiniMap ? hud->MiniMap->getComponent<Minimap>() : nullptr;
  if (!map || !map->object().activeInHierarchy()) map = hud->Map ? hud->Map.get() : map;
  if (map)
    j["minimap"] = {{"safe", circleOf(map->SafeArea)},
                    {"dead", circleOf(map->DeadArea)},
                    {"timer", textOf(map->TimeText)}};
  json panels = json::array();
  for (const Ref<PanelInstance>& p : hud->Pages)
    if (p && p->object().activeSelf()) panels.push_back(p->object().name);
  j["panels"] = panels;
  // The equipped-item shortcuts, in order: the item each shows (null when its point is empty) and
  // whether it is the one in the hands.
  if (GUIItemEquippedLoader* e = hud->Equipped.get()) {
    json shortcuts = json::array();
    for (const Ref<EquippedShortcut>& s : e->Shortcuts) {
      if (!s) continue;
      ItemStack stack = s->current();
      ItemData* item = stack ? stack->Item.get() : nullptr;
      shortcuts.push_back(item ? json{{"item", item->ItemName}, {"in_hands", s->InHands}} : json(nullptr));
    }
    j["shortcuts"] = shortcuts;
  }
  PlayerManager* pm = v.playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  bool live = c && c->IsAlive && c->getComponent<HumanCharacterBase>();
  j["controls"] = live && !hud->interruptingPanelOpen();
  j["minimap_on"] = hud->MiniMap && hud->MiniMap->activeSelf();
  j["pointer_lock"] = w.state<MouseLock>().MouseLocked;
  j["loot"] = lootViewsJson(w);
  j["offers"] = offersJson(w);
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace valkor
