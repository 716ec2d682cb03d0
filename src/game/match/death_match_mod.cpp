/*
 * Lets a dead local player choose a side through two picture buttons. Creation switches off the
 * player manager's own respawn settings, so that the choice made here starts the next spawn. Each
 * frame frees the mouse while the player is dead and looks for the local connector; drawing and
 * clicking share the same boxes and the same visibility test.
 */
#include "game/match/death_match_mod.h"

#include "engine/immediate_ui.h"
#include "game/character/mouse_lock.h"
#include "game/core/valkor.h"
#include "game/match/tdm_game_play.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"

namespace valkor {

void DeathMatchMod::onCreate() {
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  // The registered manager may not be set yet at creation, so the world is searched as well.
  if (!pm) pm = world().findObjectOfType<PlayerManager>();
  if (pm) {
    pm->SavePlayer = false;
    pm->AskForRespawn = false;
    pm->AutoRespawn = false;
  }
}

void DeathMatchMod::onStart() {
  // The style manager's first skin; there is one skin.
  if (skin.empty()) skin = "default";
}

void DeathMatchMod::onFrame() {
  if (!Valkor::of(world()).playerManager) return;
  if (localPlayerDead(world())) MouseLock::of(world()).setLocked(false);
  // Repeated until a connector is found, because it may appear after this component.
  if (!playerConnector)
    if (PlayerConnector* c = findLocalConnector(world())) playerConnector = c;
}

bool DeathMatchMod::buttonsShown() const {
  return Valkor::of(world()).playerManager && localPlayerDead(world());
}

DeathMatchMod::Box DeathMatchMod::buttonA() const {
  // On an 800 by 600 screen this covers x 50 to 349 and y 100 to 499; the other button starts at x
  // 450.
  return {screenWidth / 2 - 400 + 50, screenHeight / 2 - 200, 300, 400};
}

DeathMatchMod::Box DeathMatchMod::buttonB() const {
  return {screenWidth / 2 - 400 + 450, screenHeight / 2 - 200, 300, 400};
}

bool DeathMatchMod::click(int x, int y) {
  if (!buttonsShown()) return false;
  // Right and bottom edges are exclusive.
  auto inside = [x, y](Box b) { return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height; };
  if (inside(buttonA())) {
    requestTeamSpawn(world(), playerConnector, 1, 0);
    return true;
  }
  if (inside(buttonB())) {
    requestTeamSpawn(world(), playerConnector, 2, 1);
    return true;
  }
  return false;
}

void DeathMatchMod::onInterface() {
  if (!buttonsShown()) return;
  for (auto [box, picture] : {std::pair{buttonA(), &TeamA}, std::pair{buttonB(), &TeamB}}) {
    GuiLabel l;
    l.x = static_cast<float>(box.x);
    l.y = static_cast<float>(box.y);
    l.width = static_cast<float>(box.width);
    l.height = static_cast<float>(box.height);
    l.text = *picture;
    gui(world()).label(world(), std::move(l));
  }
}

}  // namespace valkor
