/*
 * Turns the world and map data into scene objects: the plane and zone templates, the ground and
 * obstacles, the bots' navigation geometry and the plane's spawner. The templates are handed on
 * through the pointers stored in Built, while the other functions only read Built and place
 * objects directly. Navigation and spawner are added only when the map's flags ask for them.
 */
#include <fmt/format.h>

#include "engine/physics.h"
#include "engine/renderer.h"
#include "game/bots/bot_navigation.h"
#include "game/content/builders.h"
#include "game/world/airplane.h"
#include "game/world/airplane_spawner.h"
#include "game/world/seat.h"

namespace valkor::content {

void buildPlaneAndZoneTemplates(World& w, Built& built) {
  const WorldData& wd = built.data.world;
  SceneObject* plane = w.createTemplate(kPlaneTemplate);
  plane->addComponent<NetIdentity>();
  plane->addComponent<Renderer>();
  auto* airplane = plane->addComponent<Airplane>();
  airplane->Speed = wd.planeSpeed;
  airplane->EjectDistance = wd.ejectDistance;
  airplane->FlyDistance = wd.flyDistance;
  // Maximum and current value are set together so that the plane starts at full HP.
  airplane->HPmax = 250;
  airplane->HP = 250;
  airplane->DestroyOnDead = false;
  for (int i = 0; i < wd.planeSeats; ++i) {
    SceneObject* seat = w.createObject(fmt::format("Seat{}", i), plane);
    // Seats stand four to a row, one unit apart and centred on x = 0, with the rows running along
    // z from -8. Seat 5 gets x = 1 - 1.5 = -0.5 and z = 1 - 8 = -7.
    seat->transform.localPosition = {float(i % 4) - 1.5f, 0, float(i / 4) - 8.f};
    airplane->Seats.push_back(seat->addComponent<Seat>());
  }
  built.plane = plane;

  SceneObject* safe = w.createTemplate("SafeArea");
  // Only the height comes from the data; x and z stay at 1, so a scale applied later is the full
  // width.
  safe->transform.localScale = {1, wd.zoneHeight, 1};
  safe->addComponent<Renderer>();
  built.safeArea = safe;
  SceneObject* dead = w.createTemplate("DeadArea");
  dead->transform.localScale = {1, wd.zoneHeight, 1};
  dead->addComponent<Renderer>();
  built.deadArea = dead;
}

void addGroundAndObstacles(World& w, const Built& built) {
  const MapData& map = built.data.map;
  SceneObject* ground = w.createObject("Ground");
  ground->transform.localPosition = {0, map.groundHeight, 0};
  ground->addComponent<GroundCollider>();
  for (size_t i = 0; i < map.obstacles.size(); ++i) {
    SceneObject* box = w.createObject(fmt::format("Obstacle{}", i));
    box->transform.localPosition = map.obstacles[i].position;
    box->transform.localScale = map.obstacles[i].size;
    box->addComponent<BoxCollider>();
    box->addComponent<Renderer>();
  }
}

void addBotNavigation(World& w, const Built& built) {
  const MapData& map = built.data.map;
  // Only a map with bots needs a mesh; building one is the slow part of the scene.
  if (!map.hasEnemySpawner) return;
  auto* nav = w.createObject("BotNavigation")->addComponent<BotNavigation>();
  nav->Geometry.addGround({0, map.groundHeight, 0}, map.halfSize);
  // Reads the same map entries as addGroundAndObstacles, not the objects it made, so the two need
  // no fixed order but must keep treating position and size alike.
  for (const AreaData& o : map.obstacles) nav->Geometry.addBox(o.position, o.size);
  nav->Settings.cellSize = 1.0f;  // a coarse grid: the map is large and bots are few
}

void addAirplaneSpawner(World& w, const Built& built) {
  const MapData& map = built.data.map;
  if (!map.hasAirplaneSpawner) return;
  SceneObject* s = w.createObject("AirplaneSpawner");
  s->transform.localPosition = map.airplaneSpawnerPosition;
  s->transform.localScale = {map.airplaneSpawnerRadius, 1, map.airplaneSpawnerRadius};
  s->addComponent<AirplaneSpawner>()->Offset = map.airplaneSpawnerOffset;
}

}  // namespace valkor::content
