#include "game/content/builders.h"
#include "game/hud/chat_log.h"
#include "game/match/battle_royale_game_play.h"
#include "game/match/centre_of_battle.h"
#include "game/match/players_manager.h"
#include "game/match/score_manager.h"
#include "game/match/valkor_manager.h"

namespace valkor::content {

void buildControllerTemplates(World& w, Built& built) {
  for (int m = 0; m < 6; ++m) {
    SceneObject* c = w.createTemplate(controllerTemplate(static_cast<ModelState>(m)));
    c->addComponent<NetIdentity>();
    auto* br = c->addComponent<BattleRoyaleGamePlay>();
    br->DeadAreas = built.data.zones[static_cast<size_t>(m)];
    br->AirplaneObject = built.plane;
    br->SafeArea = built.safeArea;
    br->DeadArea = built.deadArea;
    c->addComponent<PlayersManager>();
    c->addComponent<ScoreManager>();
    c->addComponent<ChatLog>();
  }
}

void addValkorManager(World& w, const Built&) { w.createObject("ValkorManager")->addComponent<ValkorManager>(); }

void addCentreOfBattle(World& w, const Built& built) {
  SceneObject* centre = w.createObject("CentreOfBattle");
  centre->transform.localPosition = built.data.map.centreOfBattle;
  centre->addComponent<CentreOfBattle>();
}

}  // namespace valkor::content
