#pragma once
// What a spectator sees of one world's copy of a match, as plain data: the characters, the safe
// zone's current and next circle, the plane, the alive count and phase timer, the kill feed and the
// placings. The spectator page and the match picture both draw from it. Gathering reads the world
// on its own thread (the main thread); the result is a value that other threads may copy freely.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/content/content.h"
#include "net/recording.h"

namespace valkor {

struct SpectatorCharacter {
  uint32_t id = 0;  // network object id (0: not networked)
  std::string name;
  std::string userId;  // the owning player's id, empty for bots (not sent to the page)
  int team = 0;
  bool alive = true;
  bool local = false;  // this copy's own player
  bool bot = false;
  int hp = 0;
  float x = 0, z = 0;  // ground position
  float yaw = 0;       // degrees, 0 along +z, clockwise seen from above
};

struct SpectatorCircle {
  bool valid = false;
  float x = 0, z = 0, radius = 0;
};

struct SpectatorKill {
  double time = 0;
  std::string killer;  // empty: no killer
  std::string victim;
};

struct SpectatorPlacing {
  int rank = 0;
  std::string name;
  double time = 0;
};

struct SpectatorState {
  double time = 0;  // game seconds of the scene
  std::string scene;
  std::vector<SpectatorCharacter> characters;
  SpectatorCircle current, next;
  int phase = 0;
  float phaseSeconds = 0;  // until the current circle starts to close
  bool plane = false;
  float planeX = 0, planeZ = 0, planeYaw = 0;
  int alive = 0;
  std::vector<SpectatorKill> kills;  // the latest, oldest first
  std::vector<SpectatorPlacing> placings;
  std::string winner;
  bool battleEnded = false;
  // Things on the map: world items (kind: the item's key), air-drop crates, explosions (kind:
  // the item they came from) by their object id; the shots fired since the last gather, from the
  // shooter to where each ray ended.
  struct Mark {
    uint32_t id = 0;  // network object id (0: not networked)
    float x = 0, z = 0;
    std::string kind;
    bool operator==(const Mark&) const = default;
  };
  struct Shot {
    float x = 0, z = 0;    // the shooter
    float tx = 0, tz = 0;  // where the ray ended
  };
  std::vector<Mark> items, explosions, airDrops;
  std::vector<Shot> shots;
  // Replays: where the replay stands.
  bool replay = false;
  uint64_t frame = 0, frames = 0;
  bool paused = false;
  double speed = 1;
};

// Follows a world's timeline for the kill feed, the placings and the winner, and gathers the rest
// from the world when asked.
class SpectatorTracker {
 public:
  explicit SpectatorTracker(World& world);
  ~SpectatorTracker();
  SpectatorTracker(const SpectatorTracker&) = delete;
  SpectatorTracker& operator=(const SpectatorTracker&) = delete;

  // Fills `out` with the world's state now (its vectors keep their capacity).
  void gather(SpectatorState& out);
  // Placings and the winner from a host's server track instead of this copy's own account.
  void useServerTrack(const std::vector<ServerEvent>& events);

  static constexpr size_t kKillFeed = 8;
  // A shot shows in the states gathered within this many game seconds of it, at least in one.
  static constexpr double kShotShows = 0.15;

 private:
  World& world_;
  std::vector<SceneObject*> tagged_;
  std::vector<class Explosion*> explosions_;
  std::vector<class AirDrop*> crates_;
  double lastGather_ = -1;
  int sub_ = 0;
  std::vector<SpectatorKill> kills_;
  std::vector<SpectatorPlacing> placings_;
  std::string winner_;
  bool ended_ = false;
};

// The state as one JSON object (the page's event payload). Texts are JSON strings, escaped.
std::string spectatorJson(const SpectatorState& s);
// The same into `out` (cleared first; its capacity is kept); without "items" unless `withItems`.
void writeSpectatorJson(const SpectatorState& s, std::string& out, bool withItems = true);
// The world items alone, as the JSON array the state's "items" holds.
void writeSpectatorItemsJson(const std::vector<SpectatorState::Mark>& items, std::string& out);
// The map's static outline as JSON: half size, obstacles as {x, z, w, d}.
std::string mapJson(const MapData& map);

}  // namespace valkor
