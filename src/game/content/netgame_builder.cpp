/*
 * Creates the objects that bring players into a game: the networked connector and lobby entry
 * templates, the player manager, the spawners of a map and the main menu with its level list. The
 * menu is assembled top down under one canvas object, and the references MainMenuManager works
 * with are filled in as each child is made.
 */
#include <fmt/format.h>

#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/content/builders.h"
#include "game/netgame/network_lobby_player.h"
#include "game/core/valkor.h"
#include "game/netgame/level_manager.h"
#include "game/netgame/main_menu_manager.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"
#include "game/netgame/player_spawner.h"

namespace valkor::content {

void buildConnectorTemplate(World& w, Built&) {
  SceneObject* connector = w.createTemplate(kConnectorTemplate);
  connector->addComponent<NetIdentity>();
  connector->addComponent<PlayerConnector>();
}

void buildLobbyPlayerTemplate(World& w, Built&) {
  SceneObject* entry = w.createTemplate(kLobbyPlayerTemplate);
  entry->addComponent<NetIdentity>();
  entry->addComponent<NetworkLobbyPlayer>();
}

void addPlayerManager(World& w, const Built&) { w.createObject("PlayerManager")->addComponent<PlayerManager>(); }

void addPlayerSpawners(World& w, const Built& built) {
  const MapData& map = built.data.map;
  // Each spawn point gets its own spawner with a one-element position list, so the point at
  // position 2 becomes PlayerSpawner2 with Index 2.
  for (size_t i = 0; i < map.playerSpawns.size(); ++i) {
    SceneObject* s = w.createObject(fmt::format("PlayerSpawner{}", i));
    auto* spawner = s->addComponent<PlayerSpawner>();
    spawner->Index = static_cast<int>(i);
    spawner->vector3s = {map.playerSpawns[i]};
  }
}

}  // namespace valkor::content

namespace valkor::content {

void addMainMenu(World& w, const Built& built) {
  SceneObject* root = w.createObject("MainMenuCanvas");
  auto* menu = root->addComponent<MainMenuManager>();
  for (const PanelData& p : built.data.menuPanels) {
    SceneObject* o = w.createObject(p.name, root);
    // The inactive object and the isClosed flag below describe the same state, so they have to be
    // set together.
    o->setActive(false);
    auto* panel = o->addComponent<PanelInstance>();
    panel->LockMouse = p.lockMouse;
    panel->isClosed = true;
    menu->Pages.push_back(panel);
  }
  menu->CharacterName = w.createObject("CharacterName", root)->addComponent<Text>();
  SceneObject* preloader = w.createObject("Preloader", root);
  preloader->setActive(false);
  menu->Preloader = preloader;
  // The level manager shares the menu's preloader, but only if it exists by now; one created later
  // would not receive it from here.
  if (LevelManager* levels = Valkor::of(w).levelManager.get()) levels->Preloader = preloader;
  SceneObject* cover = w.createObject("zhezhao", root);
  cover->setActive(false);
  menu->zhezhao = cover;
  // The level list: one selectable entry per level, in the panel "LevelList" when there is one.
  PanelInstance* list = menu->find("LevelList");
  // Without that panel the entries hang directly under the canvas, so the levels are still
  // created.
  SceneObject* listParent = list ? &list->object() : root;
  for (size_t i = 0; i < built.data.levels.size(); ++i) {
    SceneObject* entry = w.createObject(fmt::format("Level{}", i), listParent);
    auto* sel = entry->addComponent<GUILevelPresetSelector>();
    sel->Level = levelPreset(w, built.data.levels[i]);
    // Index is the position in the levels data, so reordering that data renumbers the entries.
    sel->Index = static_cast<int>(i);
    sel->Icon = w.createObject("Icon", entry)->addComponent<Image>();
    sel->Name = w.createObject("Name", entry)->addComponent<Text>();
    sel->Detail = w.createObject("Detail", entry)->addComponent<Text>();
  }
}

}  // namespace valkor::content
