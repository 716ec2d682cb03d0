#pragma once
// Team deathmatch: the battle counts as started from the first frame; a player without a living
// character sees the spawn and team menu and comes back in team A (team 1, spawn point 0) or team
// B (team 2, spawn point 1). No zone, no plane, no winner. Its wire state is the base class's.

#include "game/match/network_gameplay_manager.h"

namespace valkor {

class PlayerConnector;

class TDMGamePlay : public NetworkGameplayManager {
  VALKOR_NET_COMPONENT(TDMGamePlay, NetworkGameplayManager)

 public:
  Ref<SceneObject> GUISpawnMenu;  // shown exactly while the local player has no living character
  Ref<SceneObject> GUIDead;       // set on the scene object; not driven here
  Ref<PlayerConnector> playerConnector;


  void onStart() override;
  void onFrame() override;

  void SpawnButtonA();
  void SpawnButtonB();

  // The bot maximum of each of `spawners` bot spawners for `botNumber` bots: the share in floating
  // point, truncated towards zero.
  static int maxPerSpawner(int botNumber, int spawners);
};

// A team spawn request: through the local connector when one exists, otherwise through the player
// manager's respawn of the dead character.
void requestTeamSpawn(World& w, Ref<PlayerConnector>& connector, uint8_t team, int spawnpoint);
// True while this device's player has no living character (false without a player manager).
bool localPlayerDead(World& w);
// The local player's connector, when one is in the scene.
PlayerConnector* findLocalConnector(World& w);
// Server: every bot spawner spawns up to its maximum, each new bot named and announced.
void topUpBots(World& w);

}  // namespace valkor
