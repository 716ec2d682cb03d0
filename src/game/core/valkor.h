#pragma once
// The registry of the running scene's single managers and flags. Every part of the game reaches
// those managers through it instead of holding references of its own. One registry per world,
// reached through the caller's own world: Valkor::of(world()).

#include <string>

#include "engine/engine.h"

namespace valkor {

class AIManager;
class GameNetwork;
class GameManager;
class CharacterManager;
class ItemManager;
class ItemCrafterManager;
class PlayerManager;
class PlayerSave;
class LevelManager;
class PlayerHUDCanvas;
class NetworkGameplayManager;
class DedicatedManager;

struct Valkor {
  Ref<AIManager> aiManager;
  Ref<GameNetwork> gameNetwork;
  Ref<GameManager> gameManager;
  Ref<CharacterManager> characterManager;
  Ref<ItemManager> itemManager;
  Ref<ItemCrafterManager> itemCraftManager;
  Ref<PlayerManager> playerManager;
  Ref<PlayerSave> playerSave;
  Ref<LevelManager> levelManager;
  Ref<PlayerHUDCanvas> Hud;
  std::string GameKeyVersion;
  bool IsOnline = false;  // nothing reads or writes it; it stays false
  Ref<NetworkGameplayManager> NetworkGameplay;
  Ref<DedicatedManager> dedicatedManager;
  bool IsMobile = false;
  Ref<SceneObject> tip;

  static Valkor& of(World& w) { return w.state<Valkor>(); }
};

}  // namespace valkor
