#pragma once
// The device's tracker of its player's character: finds it, saves it periodically when saving is
// on, opens the loss panel or respawns it after a death.

#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/character/spectre_camera.h"

namespace valkor {

class CharacterSystem;

class PlayerManager : public Component {
  VALKOR_COMPONENT(PlayerManager, Component)

 public:
  Ref<CharacterSystem> PlayingCharacter;
  float AutoRespawnDelay = 3;
  bool AutoRespawn = false;
  bool AskForRespawn = false;
  float SaveInterval = 5;
  bool SavePlayer = false;
  bool SaveToServer = false;
  bool ShowDeadUI = false;
  float timeTemp = 0;
  float timeAlivetmp = 0;
  float respawnTimer = 0;
  bool spectreMode = false;
  bool savePlayerTemp = false, autoRespawntmp = false, askForRespawntmp = false;

  void Respawn(int spawner);
  void Respawn(uint8_t team, int spawner);
  Ref<SpectreCamera> Spectre;

  // The spectator camera's component is on exactly when `enable` is false.
  void SpectreMode(bool enable);
  void Reset();

  // A new character of the roster's preset `characterIndex` at a spawn point; null when the
  // roster has no such preset.
  static SceneObject* InstantiatePlayer(World& w, int playerID, const std::string& userID, const std::string& userName,
                                        const std::string& characterKey, int characterIndex, uint8_t team,
                                        int spawner);
  // The position of spawner `spawner` (a random one when it is out of range), or the origin.
  static vec3 FindASpawnPoint(World& w, int spawner);

  void onStart() override;
  void onFrame() override;

 private:
  void findPlayingCharacter();
  std::vector<CharacterSystem*> characters_;  // as of charactersAt_
  uint64_t charactersAt_ = ~uint64_t{0};
  uint64_t spectreSearchedAt_ = ~uint64_t{0};
  bool spectreInactive_ = false;  // the last search found only an inactive spectator camera
  // Steers the spectator camera: off and following the living character, on over a dead one.
  void spectatorStep();
};

}  // namespace valkor
