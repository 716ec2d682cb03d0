/*
 * Steps a recording through a replay, copies what the spectator tracker sees into a report at
 * intervals, then chooses which of the gathered paths to draw. Each sample is merged into what
 * earlier samples left, so the order of sampling matters. Deaths and placings are filled in only
 * after the replay ends, from the server track when the host recorded, otherwise from the last
 * sampled state and the gathered paths.
 */
#include "match_report.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "game/session/replay.h"
#include "game/session/spectator_state.h"
#include "net/network_manager.h"

namespace valkor {

MatchReport collectReport(const ContentData& content, const Recording& rec) {
  MatchReport r;
  r.map = content.map;
  r.hasServerTrack = rec.header.hostRecording;
  r.options = rec.header.options;
  Replay replay(content, rec, rec.header.hostRecording ? std::make_shared<NullPlugin>() : nullptr);
  SpectatorTracker tracker(replay.world());
  SpectatorState s;
  std::map<uint32_t, size_t> pathOf;
  std::map<std::string, size_t> pathByName;
  std::map<uint32_t, bool> wasAlive;
  std::map<uint32_t, size_t> dropOf;
  bool planeWas = false;
  // Starts far above the interval so that the first replayed frame is sampled at once.
  double sinceSample = 1e9;
  auto sample = [&] {
    tracker.gather(s);
    if (s.scene != content::kBattleScene) return;
    r.seconds = s.time;
    for (const SpectatorCharacter& c : s.characters) {
      // Holds an index, not a pointer, because r.paths may reallocate as it grows.
      auto [it, added] = pathOf.try_emplace(c.id, r.paths.size());
      if (added) {
        ReportPath fresh;
        fresh.id = c.id;
        fresh.name = c.name;
        fresh.bot = c.bot;
        r.paths.push_back(std::move(fresh));
        // A later character of the same name replaces the earlier one here, so lastPoint looks at
        // the newest.
        pathByName[c.name] = it->second;
      }
      ReportPath& p = r.paths[it->second];
      if (c.local || (!c.userId.empty() && c.userId == rec.header.userId)) p.local = true;
      // Overwritten by each sample; a character that drops out of the list keeps its last value.
      p.aliveAtEnd = c.alive;
      if (c.alive && std::isfinite(c.x) && std::isfinite(c.z)) {
        ReportPoint pt{c.x, c.z};
        // Distance is measured from the last kept point, so slow movement still adds up: steps of
        // 0.3 are skipped at 0.3 and kept at 0.6.
        if (p.points.empty() || std::hypot(p.points.back().x - pt.x, p.points.back().z - pt.z) > 0.5f)
          p.points.push_back(pt);
      }
      wasAlive[c.id] = c.alive;
    }
    if (s.next.valid && (r.circles.empty() || r.circles.back().phase != s.phase))
      r.circles.push_back({s.phase, s.next.x, s.next.z, s.next.radius});
    else if (s.next.valid && !r.circles.empty())
      r.circles.back() = {s.phase, s.next.x, s.next.z, s.next.radius};
    if (s.plane) {
      // A new course starts whenever the plane reappears, which also guarantees that back()
      // exists.
      if (!planeWas) r.planeCourses.emplace_back();
      r.planeCourses.back().push_back({s.planeX, s.planeZ});
    }
    planeWas = s.plane;
    // A crate is drawn where it was last seen: where it landed, or where it was opened.
    for (const SpectatorState::Mark& d : s.airDrops) {
      auto [drop, added] = dropOf.try_emplace(d.id, r.airDrops.size());
      if (added || d.id == 0)
        r.airDrops.push_back({d.x, d.z});
      else
        r.airDrops[drop->second] = {d.x, d.z};
    }
  };
  while (replay.step()) {
    sinceSample += rec.frames[replay.framesStepped() - 1].realDelta;
    if (sinceSample >= 0.5) {
      // The overshoot is dropped: frames of 0.2 s give a sample every 0.6 s.
      sinceSample = 0;
      sample();
    }
  }
  // Catches whatever changed after the last periodic sample; the placings below read this state.
  sample();
  for (const SpectatorPlacing& p : s.placings) r.clientPlacings.push_back({p.rank, p.name, p.time});
  auto lastPoint = [&](const std::string& name, ReportPoint& out) {
    auto it = pathByName.find(name);
    if (it == pathByName.end() || r.paths[it->second].points.empty()) return false;
    out = r.paths[it->second].points.back();
    return true;
  };
  if (r.hasServerTrack) {
    for (auto& [frame, e] : rec.serverTrack) {
      if (e.kind == ServerEvent::Kind::Death) {
        // Positional initialisation: the values must follow the field order of ReportDeath.
        ReportDeath d{e.time, e.name, e.killer, {e.victimPosition.x, e.victimPosition.z}, e.killerId != 0,
                      {e.killerPosition.x, e.killerPosition.z}};
        r.deaths.push_back(std::move(d));
      } else if (e.kind == ServerEvent::Kind::Placing) {
        r.placings.push_back({e.rank, e.name, e.time});
      } else if (e.kind == ServerEvent::Kind::Winner) {
        r.winner = e.name;
      }
    }
  } else {
    // Without the host's account: where this client last saw each character that fell.
    for (const SpectatorPlacing& p : s.placings) {
      ReportDeath d;
      d.time = p.time;
      d.victim = p.name;
      // A death without a known position is left out; hasKiller stays false here.
      if (lastPoint(p.name, d.at)) r.deaths.push_back(std::move(d));
    }
  }
  std::sort(r.placings.begin(), r.placings.end(), [](auto& a, auto& b) { return a.rank < b.rank; });
  return r;
}

// The pointers refer into r.paths, so the report must outlive them and its paths must not change.
std::vector<const ReportPath*> pathsToDraw(const MatchReport& r, size_t best) {
  std::vector<const ReportPath*> out;
  auto byName = [&](const std::string& name) -> const ReportPath* {
    // One point makes no line, so such paths are passed over.
    for (const ReportPath& p : r.paths)
      if (p.name == name && p.points.size() > 1) return &p;
    return nullptr;
  };
  auto add = [&](const ReportPath* p) {
    if (p && out.size() < best && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  };
  if (!r.winner.empty()) add(byName(r.winner));
  // Those still standing at the end placed better than anyone who fell.
  for (const ReportPath& p : r.paths)
    if (p.aliveAtEnd && p.points.size() > 1) add(&p);
  for (const ReportPlacing& pl : r.placings.empty() ? r.clientPlacings : r.placings) {
    if (out.size() >= best) break;
    if (const ReportPath* p = byName(pl.name); p && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  // The local player's longest path (a respawned character is a second object of the same name).
  const ReportPath* local = nullptr;
  for (const ReportPath& p : r.paths)
    if (p.local && p.points.size() > 1 && (!local || p.points.size() > local->points.size())) local = &p;
  // Added past the limit, so the result can hold best + 1 paths.
  if (local && std::find(out.begin(), out.end(), local) == out.end()) out.push_back(local);
  return out;
}

}  // namespace valkor
