/*
 * Looks up the scene's managers once and stores them in the Valkor registry, through which the
 * match and network code reaches them. The mobile flag and tip object set on this component are
 * copied there as well.
 */
#include "game/match/valkor_manager.h"

#include "game/core/valkor.h"
#include "game/frontend/character_manager.h"
#include "game/frontend/player_save.h"
#include "game/ui/player_hud_canvas.h"
#include "game/bots/ai_manager.h"
#include "game/core/game_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/level_manager.h"
#include "game/netgame/player_manager.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

void ValkorManager::onCreate() {
  Valkor& v = Valkor::of(world());
  World& w = world();
  // These lookups cannot wait for onStart: NetworkGameplayManager::onCreate already reads the game
  // and player managers from the registry.
  v.gameNetwork = w.findObjectOfType<GameNetwork>();
  v.gameManager = w.findObjectOfType<GameManager>();
  v.characterManager = w.findObjectOfType<CharacterManager>();
  v.playerManager = w.findObjectOfType<PlayerManager>();
  v.playerSave = w.findObjectOfType<PlayerSave>();
  v.aiManager = w.findObjectOfType<AIManager>();
  v.levelManager = w.findObjectOfType<LevelManager>();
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
