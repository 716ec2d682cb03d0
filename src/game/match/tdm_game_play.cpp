/*
 * Runs team deathmatch and holds the free functions for bots, the local death check and team
 * spawns, some of which other controllers share. onStart splits the bot count over the spawners;
 * each frame then switches the spawn menu by the local player's state, looks for the local
 * connector until one is found, tops up bots on the server and ends with the base class's work.
 */
#include "game/match/tdm_game_play.h"

#include "game/bots/ai_character_shooter_nav.h"
#include "game/bots/enemy_spawner.h"
#include "game/character/character_system.h"
#include "game/character/mouse_lock.h"
#include "game/core/create_random_chinese_name.h"
#include "game/core/game_manager.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"

namespace valkor {

int TDMGamePlay::maxPerSpawner(int botNumber, int spawners) {
  // Guards the division when the scene has no spawner. Otherwise 10 bots over 3 spawners give 3
  // each, and 2 bots over 3 give 0.
  if (spawners <= 0) return 0;
  return static_cast<int>(static_cast<float>(botNumber) / static_cast<float>(spawners));
}

void TDMGamePlay::onStart() {
  if (!GUISpawnMenu)
    if (SceneObject* menu = world().find("GUISpawnMenu")) GUISpawnMenu = menu;
  Valkor& v = Valkor::of(world());
  if (GameManager* gm = v.gameManager.get()) {
    gm->IsBattleStart = true;
    if (isServer()) {
      auto spawners = world().findObjectsOfType<EnemySpawner>();
      // Set before the first onFrame, where topUpBots starts calling Spawn.
      for (EnemySpawner* s : spawners) s->MaxObject = maxPerSpawner(gm->BotNumber, static_cast<int>(spawners.size()));
    }
  }
  NetworkGameplayManager::onStart();
}

void TDMGamePlay::onFrame() {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  if (!pm) return;
  bool dead = localPlayerDead(world());
  if (GUISpawnMenu) GUISpawnMenu->setActive(dead);
  // The pointer is freed so that the menu's buttons can be reached.
  if (dead) MouseLock::of(world()).setLocked(false);
  if (!playerConnector)
    if (PlayerConnector* c = findLocalConnector(world())) playerConnector = c;
  if (isServer()) topUpBots(world());
  NetworkGameplayManager::onFrame();
}

void TDMGamePlay::SpawnButtonA() { requestTeamSpawn(world(), playerConnector, 1, 0); }
void TDMGamePlay::SpawnButtonB() { requestTeamSpawn(world(), playerConnector, 2, 1); }

bool localPlayerDead(World& w) {
  PlayerManager* pm = Valkor::of(w).playerManager.get();
  if (!pm) return false;
  CharacterSystem* c = pm->PlayingCharacter.get();
  // No character at all counts as dead, so the menu also shows before the first spawn.
  return !c || !c->IsAlive;
}

PlayerConnector* findLocalConnector(World& w) {
  for (PlayerConnector* c : w.findObjectsOfType<PlayerConnector>())
    if (c->isLocalPlayer()) return c;
  return nullptr;
}

void requestTeamSpawn(World& w, Ref<PlayerConnector>& connector, uint8_t team, int spawnpoint) {
  if (PlayerConnector* c = connector.get()) {
    c->RequestSpawnWithTeam(team, spawnpoint);
    return;
  }
  if (PlayerManager* pm = Valkor::of(w).playerManager.get()) pm->Respawn(team, spawnpoint);
}

void topUpBots(World& w) {
  for (EnemySpawner* s : w.findObjectsOfType<EnemySpawner>()) {
    SceneObject* bot = s->Spawn();
    auto* nav = bot ? bot->getComponent<AICharacterShooterNav>() : nullptr;
    // Only a bot just spawned gets past this point, so existing bots keep their names and are not
    // announced again.
    if (!nav) continue;
    nav->Name = CreateRandomChineseName::GetChinessName(w.random());
    nav->Fighting = false;
    if (auto* c = bot->getComponent<CharacterSystem>()) c->UserName = nav->Name;
    timeline(w, events::BotSpawned{nav->Name});
  }
}

}  // namespace valkor
