/*
 * Looks after the local player's character while the game is playing. Each frame it finds the
 * character this copy owns if none is known, then handles its death by opening the lose panel or
 * by respawning it after a delay, and last updates the spectator camera. The character and camera
 * searches are tied to the world's component generation, so they are not repeated needlessly. The
 * static functions choose a spawn position and build a character from the roster.
 */
#include "game/netgame/player_manager.h"

#include <fmt/format.h>

#include "game/core/valkor.h"
#include "game/frontend/character_manager.h"
#include "game/character/character_system.h"
#include "game/frontend/player_save.h"
#include "game/ui/player_hud_canvas.h"
#include "game/core/game_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/player_spawner.h"
#include "game/character/mouse_lock.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

void PlayerManager::onStart() {
  // Reset copies these values back, so onStart must have run before it.
  savePlayerTemp = SavePlayer;
  autoRespawntmp = AutoRespawn;
  askForRespawntmp = AskForRespawn;
}

void PlayerManager::Reset() {
  spectreMode = false;
  SavePlayer = savePlayerTemp;
  AutoRespawn = autoRespawntmp;
  AskForRespawn = askForRespawntmp;
}

void PlayerManager::SpectreMode(bool enable) {
  spectreMode = enable;
  if (SpectreCamera* s = Spectre.get()) s->setEnabled(!enable);
}

void PlayerManager::spectatorStep() {
  SpectreCamera* s = Spectre.get();
  CharacterSystem* c = PlayingCharacter.get();
  if (s && c) {
    if (c->IsAlive) {
      s->Active(false);
      // While the character lives the inactive camera is still given its position, so the latest
      // one is known when death activates it.
      s->LookingAt(c->transform().position());
      c->spectreThis = true;
    } else {
      s->Active(true);
    }
    return;
  }
  // Looked for again only once the world's components changed since the last search, or the
  // camera it found went inactive, or it found none where an inactive one lies.
  World& w = world();
  uint64_t now = w.componentsGeneration();
  if (spectreSearchedAt_ == now && (s ? s->object().activeInHierarchy() : !spectreInactive_)) return;
  Spectre = w.findObjectOfType<SpectreCamera>();
  spectreInactive_ = !Spectre && w.findObjectOfType<SpectreCamera>(true);
  spectreSearchedAt_ = now;
}

void PlayerManager::Respawn(int spawner) {
  CharacterSystem* c = PlayingCharacter.get();
  // Only a dead character is respawned; a missing or living one is left alone. This overload keeps
  // the current team.
  if (c && !c->IsAlive) c->ReSpawn(c->Team.get(), spawner);
}

void PlayerManager::Respawn(uint8_t team, int spawner) {
  CharacterSystem* c = PlayingCharacter.get();
  if (c && !c->IsAlive) c->ReSpawn(team, spawner);
}

void PlayerManager::findPlayingCharacter() {
  // The world's characters are listed again only when its components changed; whether each is
  // active and this copy's own is asked every time.
  World& w = world();
  if (charactersAt_ != w.componentsGeneration()) {
    // Inactive characters are listed too, so one that is switched on later is found without a new
    // listing.
    w.findObjectsOfType(characters_, true);
    charactersAt_ = w.componentsGeneration();
  }
  // The loop goes on after a match: with several active characters of its own the last one listed
  // is kept, while the SDK keeps the first name it was given.
  for (CharacterSystem* c : characters_)
    if (c->object().activeInHierarchy() && c->computeIsMine()) {
      PlayingCharacter = c;
      // The crates recognise the local player's character by its object name.
      if (UnityCallSDK* sdk = UnityCallSDK::Instance(); sdk && sdk->player.empty()) sdk->player = c->object().name;
      spectreMode = false;
    }
}

void PlayerManager::onFrame() {
  Valkor& v = Valkor::of(world());
  GameNetwork* net = v.gameNetwork.get();
  GameManager* gm = v.gameManager.get();
  // A dedicated server has no player of its own to look after, and outside play nothing is
  // searched or respawned.
  if ((net && net->IsDedicatedServer) || !gm || !gm->IsPlaying) return;
  if (!PlayingCharacter) findPlayingCharacter();
  CharacterSystem* c = PlayingCharacter.get();
  if (!c) {
    spectatorStep();
    return;
  }
  float now = static_cast<float>(world().time().time);
  if (v.playerSave && c->IsAlive) {
    if (now >= timeTemp + SaveInterval) timeTemp = now;
    // Moves on only while the character lives, so after death it holds the last living moment,
    // from which the respawn delay is counted.
    timeAlivetmp = now;
  }
  if (!c->IsAlive && !AutoRespawn) {
    PlayerHUDCanvas* hud = v.Hud.get();
    // Tested on every frame of death, so the panel check keeps it from being opened again.
    // Spectating, ShowDeadUI being off or a game reset also hold it back.
    if (hud && !hud->IsPanelOpened("Lose") && !spectreMode && ShowDeadUI && !UnityCallSDK::shared().resetGame)
      hud->OpenPanelByName("Lose");
  } else if (!c->IsAlive && AutoRespawn) {
    // Last alive at 20 s with a delay of 5 s: at 22 s the timer shows 3, and the respawn comes on
    // the first frame after 25 s.
    respawnTimer = timeAlivetmp + AutoRespawnDelay - now;
    if (now > timeAlivetmp + AutoRespawnDelay) {
      Respawn(-1);
      world().log().info(fmt::format("Chaacter respawned ({})", static_cast<float>(world().time().timeSinceLevelLoad)));
    }
  }
  spectatorStep();
}

vec3 PlayerManager::FindASpawnPoint(World& w, int spawner) {
  auto spawners = w.findObjectsOfType<PlayerSpawner>();
  if (spawners.empty()) return vec3::zero();
  // An index outside the list, such as -1 or 4 with four spawners, is replaced by a random one.
  if (spawner < 0 || spawner >= static_cast<int>(spawners.size()))
    spawner = w.random().range(0, static_cast<int>(spawners.size()));
  // The match is on the spawner's own Index, not its place in the list, so the indices should run
  // from 0 without gaps. A number that no spawner carries gives the origin.
  for (PlayerSpawner* s : spawners)
    if (s->Index == spawner) return s->transform().position();
  return vec3::zero();
}

SceneObject* PlayerManager::InstantiatePlayer(World& w, int playerID, const std::string& userID, const std::string& userName,
                                               const std::string& characterKey, int characterIndex, uint8_t team,
                                               int spawner) {
  CharacterManager* roster = Valkor::of(w).characterManager.get();
  // No roster, an index outside the presets or an empty prefab gives null and creates nothing, so
  // callers must check the result.
  if (!roster || characterIndex < 0 || characterIndex >= static_cast<int>(roster->CharacterPresets.size()))
    return nullptr;
  const Ref<SceneObject>& templ = roster->CharacterPresets[static_cast<size_t>(characterIndex)].CharacterPrefab;
  if (!templ) return nullptr;
  SceneObject* o = w.instantiate(*templ, FindASpawnPoint(w, spawner), quat::identity());
  // The identity is written right after the object is created. A prefab without a CharacterSystem
  // is still returned, only without these values.
  if (auto* c = o->getComponent<CharacterSystem>()) {
    c->NetID = playerID;
    c->Team = team;
    c->CharacterKey = characterKey;
    c->UserName = userName;
    c->UserID = userID;
  }
  MouseLock::of(w).setLocked(true);
  return o;
}

}  // namespace valkor
