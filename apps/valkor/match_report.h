#pragma once
// What the match picture shows, gathered by replaying a recording silently: the characters' paths,
// the safe zone's circles phase by phase, the plane's courses, the deaths and the placings.

#include <cstdint>
#include <string>
#include <vector>

#include "game/content/content.h"
#include "net/recording.h"

namespace valkor {

struct ReportPoint {
  float x = 0, z = 0;
};

struct ReportPath {
  uint32_t id = 0;
  std::string name;
  bool local = false;  // the recording peer's own character
  bool bot = false;
  bool aliveAtEnd = false;
  std::vector<ReportPoint> points;
};

struct ReportCircle {
  int phase = 0;
  float x = 0, z = 0, radius = 0;
};

struct ReportDeath {
  double time = 0;
  std::string victim, killer;  // killer empty: none
  ReportPoint at;
  bool hasKiller = false;
  ReportPoint killerAt;
};

struct ReportPlacing {
  int rank = 0;
  std::string name;
  double time = 0;
};

struct MatchReport {
  MapData map;
  bool hasServerTrack = false;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<ReportPath> paths;               // every character seen, in the order first seen
  std::vector<ReportCircle> circles;           // in phase order, one per phase
  std::vector<std::vector<ReportPoint>> planeCourses;
  std::vector<ReportDeath> deaths;
  std::vector<ReportPlacing> placings;         // by rank, best first (server track)
  std::vector<ReportPlacing> clientPlacings;   // as the recording client saw them
  std::string winner;                          // empty: none or not known
  double seconds = 0;                          // game seconds of the battle scene
  std::vector<ReportPoint> airDrops;          // each crate where it was last seen
};

// Replays the recording (which must fit `content`) and gathers the report; samples twice a second
// of recorded time.
MatchReport collectReport(const ContentData& content, const Recording& rec);

// Which paths the picture draws: the best placed characters (up to `best`) and the local player.
std::vector<const ReportPath*> pathsToDraw(const MatchReport& r, size_t best);

}  // namespace valkor
