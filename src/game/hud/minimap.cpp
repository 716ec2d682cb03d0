/*
 * Draws the player and the zones on the map picture and slides the compass strip. Minimap::onFrame
 * first updates the timer and the zone circles, then the player's marker; both steps convert
 * positions through WorldPositionToMap. That conversion depends on WorldRealSize, which onEnable
 * takes from the current level. Compass shares headingOf but otherwise works on its own.
 */
#include "game/hud/minimap.h"

#include <cmath>

#include "game/character/character_system.h"
#include "game/core/valkor.h"
#include "game/match/battle_royale_game_play.h"
#include "game/netgame/level_manager.h"
#include "game/netgame/player_manager.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

// fmod keeps the sign of its input, hence the final shift: -90 stays -90 and becomes 270, while
// 450 becomes 90. A rotation that is not finite counts as 0.
float headingOf(const SceneObject& o) {
  float y = o.transform.eulerAngles().y;
  if (!std::isfinite(y)) return 0;
  y = std::fmod(y, 360.f);
  return y < 0 ? y + 360 : y;
}

std::optional<vec2> Minimap::WorldPositionToMap(vec2 mapSize, vec3 worldPos) const {
  if (!(WorldRealSize.x != 0) || !(WorldRealSize.y != 0)) return std::nullopt;
  // On a map 200 wide for a level 1000 wide, world x 250 lands at map x 50.
  return vec2{worldPos.x * mapSize.x / WorldRealSize.x, worldPos.z * mapSize.y / WorldRealSize.y};
}

std::string Minimap::timerText(float seconds) {
  // The test comes before lround, which has no defined result for NaN or infinity. 59.6 rounds to
  // 60 and prints "1:0"; 125.4 prints "2:5".
  long total = std::isfinite(seconds) && seconds > 0 ? std::lround(seconds) : 0;
  return std::to_string(total / 60) + ":" + std::to_string(total % 60);
}

vec2 Minimap::mapSize() const {
  RectTransform* r = MiniMap ? MiniMap->rect() : nullptr;
  return r ? r->size() : vec2{};
}

void Minimap::Zoom(float zoom) {
  Image* map = MiniMap.get();
  // A NaN let in here would stay in MapScale through every later step.
  if (!map || !std::isfinite(zoom)) return;
  MapScale += zoom;
  // The argument is a step, not a target: scale 1.5 with -0.8 gives 0.7, which is raised to 1 and
  // puts the map back at its anchor.
  if (MapScale < 1) {
    if (RectTransform* r = map->rect()) r->anchoredPosition = {0, 0};
    MapScale = 1;
  }
  map->transform().localScale = {MapScale, MapScale, map->transform().localScale.z};
}

void Minimap::OpenMap() {
  if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) hud->TogglePanelByName("Map");
  UnityCallSDK* sdk = UnityCallSDK::Instance();
  if (!sdk) return;
  // The count lives on the SDK object, not on this map, and rises on every call, whichever way the
  // panel toggles. Calls 3, 6, 9 and so on also queue an ad.
  int count = ++sdk->openMapCount;
  UnityCallSDK::U3dCallFireBase("Envert_ClickMap_Count", std::to_string(count));
  if (count % 3 == 0)
    if (CallAdsMgr* ads = CallAdsMgr::Instance()) ads->AddId({"108", 1});
}

void Minimap::onEnable() {
  LevelManager* levels = Valkor::of(world()).levelManager.get();
  const LevelPreset* level = levels ? levels->GetCurrentLevel() : nullptr;
  if (!level) return;
  if (MiniMap) MiniMap->sprite = level->Minimap;
  // Levels are square: one size serves both axes.
  WorldRealSize = {level->MinimapSize, level->MinimapSize};
}

void Minimap::onFrame() {
  Valkor& v = Valkor::of(world());
  NetworkGameplayManager* controller = v.NetworkGameplay.get();
  if (!controller) return;
  vec2 size = mapSize();
  if (auto* br = controller->getComponent<BattleRoyaleGamePlay>()) {
    if (TimeText) TimeText->setText(timerText(br->GetTimeToNextArea()));
    std::pair<RectTransform*, SceneObject*> circles[] = {{SafeArea.get(), br->safeArea.get()},
                                                         {DeadArea.get(), br->lastDeadArea.get()}};
    for (auto [circle, zone] : circles) {
      if (!circle) continue;
      if (zone) {
        if (auto at = WorldPositionToMap(size, zone->transform.position())) {
          vec3 scale = zone->transform.localScale;
          circle->anchoredPosition = *at;
          // The zone's x and z scales are taken as its world width and depth: scale 300 on a 200
          // map of a 1000 level draws 60 wide.
          circle->sizeDelta = {size.x / WorldRealSize.x * scale.x, size.y / WorldRealSize.y * scale.z};
        }
      }
      circle->object().setActive(zone && zone->activeInHierarchy());
    }
  } else {
    if (SafeArea) SafeArea->object().setActive(false);
    if (DeadArea) DeadArea->object().setActive(false);
  }
  // Looked up only while empty, so a Player assigned beforehand takes precedence over the playing
  // character.
  if (!Player)
    if (PlayerManager* pm = v.playerManager.get(); pm && pm->PlayingCharacter) Player = &pm->PlayingCharacter->object();
  Image* map = MiniMap.get();
  RectTransform* mapRect = map ? map->rect() : nullptr;
  SceneObject* player = Player.get();
  if (!mapRect || !PlayerIndicator || !player) return;
  vec3 at = player->transform.position();
  if (FixedPlayer) {
    // The negated size moves the map against the player, who stays in the middle: world x 250
    // shifts a 200 map of a 1000 level by -50.
    if (auto p = WorldPositionToMap({-size.x, -size.y}, at)) mapRect->anchoredPosition = *p;
    PlayerIndicator->anchoredPosition = {0, 0};
  } else if (auto p = WorldPositionToMap(size, at)) {
    PlayerIndicator->anchoredPosition = *p;
  }
  Transform& marker = PlayerIndicator->transform();
  vec3 e = marker.localRotation.eulerAngles();
  // Only the z angle is replaced, with the heading negated: 90 gives -90.
  marker.localRotation = quat::euler({e.x, e.y, -headingOf(*player)});
}

void Compass::onFrame() {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  RectTransform* strip = CompassImage.get();
  if (!pm || !pm->PlayingCharacter || !strip) return;
  // One degree is 1/360 of the strip's width: heading 90 on a strip 1800 wide gives 450.
  strip->anchoredPosition.x = headingOf(pm->PlayingCharacter->object()) * (strip->size().x / 360);
}

}  // namespace valkor
