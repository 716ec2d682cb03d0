/*
 * At creation, finds the scene's managers and HUD and publishes them, with the app version and two
 * settings, through the shared Valkor object; at start, sets the frame rate and makes SDK call
 * "200".
 */
#include "match/valkor_manager.h"

#include "core/valkor.h"
#include "framework/character_manager.h"
#include "framework/player_save.h"
#include "hud/player_hud_canvas.h"
#include "match/ai_manager.h"
#include "match/game_manager.h"
#include "network/game_network.h"
#include "network/player_manager.h"
#include "sdk/unity_call_sdk.h"

namespace valkor {

// The lookups run once, so an object added to the world later is not picked up here.
void ValkorManager::onCreate() {
  Valkor& v = Valkor::get();
  World& w = world();
  v.gameNetwork = w.findObjectOfType<GameNetwork>();
  v.gameManager = w.findObjectOfType<GameManager>();
  v.characterManager = w.findObjectOfType<CharacterManager>();
  v.playerManager = w.findObjectOfType<PlayerManager>();
  v.playerSave = w.findObjectOfType<PlayerSave>();
  v.aiManager = w.findObjectOfType<AIManager>();
  v.Hud = w.findObjectOfType<PlayerHUDCanvas>();
  v.GameKeyVersion = w.app().version;
  v.IsMobile = IsMobile;
  v.tip = adTip;
}

void ValkorManager::onStart() {
  world().app().targetFrameRate = TargetFrameRate;
  UnityCallSDK::U3dCallSDK("200", {});
}

}  // namespace valkor
