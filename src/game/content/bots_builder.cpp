/*
 * Bot data becomes templates first, and the scene step later hands those templates to the spawner,
 * so buildBotTemplates has to run before addEnemySpawner. The shared Built carries the list
 * between them. Each template is assembled from the same character parts as the players' and then
 * gets navigation, combat levels and items.
 */
#include <fmt/format.h>

#include "game/bots/ai_character_shooter_nav.h"
#include "game/bots/ai_manager.h"
#include "game/bots/enemy_spawner.h"
#include "game/character/human_character.h"
#include "game/content/builders.h"
#include "game/netgame/player_spawner.h"

namespace valkor::content {

void buildBotTemplates(World& w, Built& built) {
  const WorldData& wd = built.data.world;
  for (const BotData& b : built.data.bots) {
    SceneObject* t = w.createTemplate(b.templateName);
    addCharacterParts(w, t, wd);
    auto* bot = t->addComponent<PlayerCharacter>();
    // Health is held in eight bits, so hpMax has to stay within 0 to 255; 300 would become 44.
    bot->HPmax = static_cast<uint8_t>(b.hpMax);
    bot->HP = static_cast<uint8_t>(b.hpMax);
    bot->DeadReplacement = built.deadBody;
    bot->mapHalfSize = built.data.map.halfSize;
    addHitZones(w, t, wd);
    addSkyDriving(w, t, wd);
    auto* nav = t->addComponent<AICharacterShooterNav>();
    // A bot has no view: its shots leave from the pointer its controller turns.
    SceneObject* pointer = w.createObject("Pointer", t);
    // The pointer sits at 85 percent of the body height: 1.7 for a character 2 high.
    pointer->transform.localPosition = {0, wd.characterHeight * 0.85f, 0};
    nav->Pointer = pointer;
    bot->RayPointer = pointer;
    nav->Name = b.name;
    nav->Fighting = b.fighting;
    for (const BotCombatData& c : b.levels)
      nav->LevelPresets.push_back({c.accuracy, c.updateRate, c.distanceAttack, c.distanceKill, c.distanceMoveTo,
                                   c.sprayTimeMax, c.attackDelay, c.combatTime, c.turnSpeed});
    // A bot without an items entry still gets an inventory, just with no starter items.
    const BotItemsData* items = built.data.items.botItems(b.templateName);
    addInventory(w, t, built, items ? items->starterItems : std::vector<StarterData>{});
    addBotItems(w, t, built, b.templateName);
    built.botTemplates.emplace_back(t);
  }
}

void addAIManager(World& w, const Built&) { w.createObject("AIManager")->addComponent<AIManager>(); }

void addEnemySpawner(World& w, const Built& built) {
  const MapData& map = built.data.map;
  // A map without a spawner gets no sub-areas either, even if it lists some.
  if (!map.hasEnemySpawner) return;
  SceneObject* s = w.createObject("EnemySpawner");
  s->transform.localPosition = map.enemySpawner.position;
  s->transform.localScale = map.enemySpawner.size;
  auto* spawner = s->addComponent<EnemySpawner>();
  spawner->Objects = built.botTemplates;
  for (size_t i = 0; i < map.enemyAreas.size(); ++i) {
    SceneObject* a = w.createObject(fmt::format("SubSpawner{}", i), s);
    a->transform.setPosition(map.enemyAreas[i].position);
    // The area is a child of the scaled spawner, so its size is divided by the parent's to keep
    // its world size: 20 under a spawner of 100 becomes a local 0.2. The spawner's size must
    // therefore be nonzero on each axis.
    a->transform.localScale = scale(map.enemyAreas[i].size, vec3{1 / map.enemySpawner.size.x, 1 / map.enemySpawner.size.y,
                                                                 1 / map.enemySpawner.size.z});
    a->addComponent<SubSpawner>();
  }
}

}  // namespace valkor::content
