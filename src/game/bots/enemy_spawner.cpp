/*
 * Adds one bot to the level for each successful call of Spawn(). It draws a template, has
 * RandomPoint() choose the place, creates the bot through GameNetwork and then gives it its team
 * and objective. Spawned holds a reference to each bot, and the entries that are not null are what
 * counts against MaxObject.
 */
#include "game/bots/enemy_spawner.h"

#include "game/core/valkor.h"
#include "engine/physics.h"
#include "game/bots/ai_character_shooter_nav.h"
#include "game/netgame/game_network.h"
#include "game/netgame/player_spawner.h"
#include "game/character/character_system.h"
#include "game/character/damage_manager.h"

namespace valkor {

int EnemySpawner::AliveCount() const {
  int n = 0;
  for (auto& s : Spawned)
    if (s) ++n;
  return n;
}

vec3 EnemySpawner::RandomPoint() {
  Random& rnd = world().random();
  Transform* area = &transform();
  std::vector<SubSpawner*> subs = object().getComponentsInChildren<SubSpawner>();
  // Each sub-spawner is equally likely, whatever its size.
  if (!subs.empty()) area = &subs[static_cast<size_t>(rnd.range(0, static_cast<int>(subs.size())))]->transform();
  vec3 centre = area->position();
  vec3 size = area->lossyScale();
  // Halves are cut to whole numbers: a size of 7 gives 3, so offsets run from -3 to 3. A size
  // below 2 leaves just the centre.
  int hx = static_cast<int>(size.x / 2), hz = static_cast<int>(size.z / 2);
  vec3 p = centre + vec3{float(rnd.range(-hx, hx + 1)), 0, float(rnd.range(-hz, hz + 1))};
  // The ground under the point: characters (the bots dropped here before) are looked through.
  std::vector<RaycastHit> hits;
  // Starts 500 above the point and reaches 1500 below it.
  physics(world()).raycastAll(p + vec3{0, 500, 0}, vec3::down(), 2000.f, kAllLayers, hits);
  for (const RaycastHit& hit : hits)
    if (!hit.object || !hit.object->getComponentInParent<CharacterSystem>()) return hit.point;
  // With no ground found, the point stays at the height of the area's centre.
  return p;
}

SceneObject* EnemySpawner::Spawn() {
  if (Objects.empty() || AliveCount() >= MaxObject) return nullptr;
  std::erase_if(Spawned, [](const Ref<SceneObject>& s) { return !s; });
  const Ref<SceneObject>& templ = Objects[static_cast<size_t>(world().random().range(0, static_cast<int>(Objects.size())))];
  GameNetwork* net = Valkor::of(world()).gameNetwork.get();
  if (!templ || !net) return nullptr;
  SceneObject* bot = net->RequestSpawnObject(templ.get(), RandomPoint(), quat::identity());
  if (!bot) return nullptr;
  // Set on the spawned bot, so the template keeps its own team.
  if (ApplyTeam)
    if (auto* dm = bot->getComponent<DamageManager>()) dm->Team = Team;
  if (!Objectives.empty())
    if (auto* nav = bot->getComponent<AICharacterShooterNav>())
      nav->ObjectiveTarget = Objectives[static_cast<size_t>(world().random().range(0, static_cast<int>(Objectives.size())))];
  Spawned.push_back(bot);
  return bot;
}

}  // namespace valkor
