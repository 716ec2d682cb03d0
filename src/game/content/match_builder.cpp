/*
 * Prepares the match logic: templates for the networked game controllers, and the single scene
 * objects for team choice, spawn menu, manager and battle centre. The battle royale controllers
 * share the same components and differ in name and zone data. The plane and both area references
 * are copied from built, so those have to be set before buildControllerTemplates runs.
 */
#include "game/content/builders.h"
#include "game/hud/chat_log.h"
#include "game/match/battle_royale_game_play.h"
#include "game/match/centre_of_battle.h"
#include "game/match/death_match_mod.h"
#include "game/match/sandbox_game_play.h"
#include "game/match/tdm_game_play.h"
#include "game/match/players_manager.h"
#include "game/match/score_manager.h"
#include "game/match/valkor_manager.h"

namespace valkor::content {

void buildControllerTemplates(World& w, Built& built) {
  // The same number picks the ModelState, and through it the template name, and the zone entry, so
  // zones needs at least six entries in ModelState order: pass 2 pairs the third state with
  // zones[2].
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
  // Unlike the battle royale controllers, this one and the sandbox carry no ChatLog.
  SceneObject* tdm = w.createTemplate(kTdmTemplate);
  tdm->addComponent<NetIdentity>();
  tdm->addComponent<TDMGamePlay>();
  tdm->addComponent<PlayersManager>();
  tdm->addComponent<ScoreManager>();
  SceneObject* sandbox = w.createTemplate(kSandboxTemplate);
  sandbox->addComponent<NetIdentity>();
  sandbox->addComponent<SandboxGamePlay>();
  sandbox->addComponent<PlayersManager>();
  sandbox->addComponent<ScoreManager>();
}

void addTeamChoice(World& w, const Built&) { w.createObject("DeathMatchMod")->addComponent<DeathMatchMod>(); }

// The team deathmatch controller shows it exactly while the player has no living character.
void addSpawnMenu(World& w, const Built&) { w.createObject("GUISpawnMenu"); }

void addValkorManager(World& w, const Built&) { w.createObject("ValkorManager")->addComponent<ValkorManager>(); }

void addCentreOfBattle(World& w, const Built& built) {
  SceneObject* centre = w.createObject("CentreOfBattle");
  centre->transform.localPosition = built.data.map.centreOfBattle;
  centre->addComponent<CentreOfBattle>();
}

}  // namespace valkor::content
