#include "game/session/spectator_state.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "game/character/character_system.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/match/battle_royale_game_play.h"
#include "game/world/airplane.h"
#include "net/network_manager.h"

namespace valkor {

SpectatorTracker::SpectatorTracker(World& world) : world_(world) {
  sub_ = Timeline::of(world_).subscribe([this](const TimelineEntry& e) {
    double t = world_.time().timeSinceLevelLoad;
    if (auto* k = e.as<events::Kill>()) {
      kills_.push_back({t, k->killerId == -1 ? std::string() : k->killer, k->victim});
      if (kills_.size() > kKillFeed) kills_.erase(kills_.begin());
    } else if (auto* d = e.as<events::Death>()) {
      placings_.push_back({d->rank, d->name, t});
    } else if (auto* b = e.as<events::BattleEnd>()) {
      winner_ = b->winner;
      ended_ = true;
    }
  });
}

SpectatorTracker::~SpectatorTracker() { Timeline::of(world_).unsubscribe(sub_); }

void SpectatorTracker::useServerTrack(const std::vector<ServerEvent>& events) {
  placings_.clear();
  for (const ServerEvent& e : events) {
    if (e.kind == ServerEvent::Kind::Placing) placings_.push_back({e.rank, e.name, e.time});
    if (e.kind == ServerEvent::Kind::Winner) {
      winner_ = e.name;
      ended_ = true;
    }
  }
}

namespace {

float yawOf(const SceneObject& o) { return o.transform.rotation().eulerAngles().y; }

}  // namespace

void SpectatorTracker::gather(SpectatorState& out) const {
  World& w = world_;
  out.time = w.time().timeSinceLevelLoad;
  out.scene = w.activeScene();
  out.characters.clear();
  for (CharacterSystem* c : w.findObjectsOfType<CharacterSystem>()) {
    SpectatorCharacter s;
    SceneObject& o = c->object();
    if (auto* id = o.getComponent<NetIdentity>()) {
      s.id = id->netId;
      s.local = id->isLocalPlayer;
    }
    s.name = c->timelineName();
    s.userId = c->UserID.get();
    s.team = c->Team.get();
    s.alive = c->IsAlive && c->HP.get() > 0;
    s.bot = c->NetID.get() == -1;
    s.hp = c->HP.get();
    vec3 p = o.transform.position();
    s.x = p.x;
    s.z = p.z;
    s.yaw = yawOf(o);
    out.characters.push_back(std::move(s));
  }
  out.current = out.next = {};
  out.phase = 0;
  out.phaseSeconds = 0;
  out.alive = 0;
  if (NetworkGameplayManager* m = Valkor::of(w).NetworkGameplay.get()) {
    out.alive = m->PlayersAlive.get();
    if (auto* br = dynamic_cast<BattleRoyaleGamePlay*>(m)) {
      out.phase = br->currentArea;
      out.phaseSeconds = br->GetTimeToNextArea();
      if (br->Radius.get() > 0) out.next = {true, br->CentreArea->x, br->CentreArea->z, br->Radius.get()};
      if (SceneObject* last = br->lastDeadArea.get()) {
        vec3 p = last->transform.position();
        float r = last->transform.localScale.x / 2;
        if (r > 0 && std::isfinite(r)) out.current = {true, p.x, p.z, r};
      }
    }
  }
  out.plane = false;
  if (Airplane* a = w.findObjectOfType<Airplane>()) {
    vec3 p = a->object().transform.position();
    out.plane = true;
    out.planeX = p.x;
    out.planeZ = p.z;
    out.planeYaw = yawOf(a->object());
  }
  out.kills = kills_;
  out.placings = placings_;
  std::sort(out.placings.begin(), out.placings.end(), [](auto& a, auto& b) { return a.rank < b.rank; });
  out.winner = winner_;
  out.battleEnded = ended_;
}

namespace {

double round2(double v) { return std::isfinite(v) ? std::round(v * 100) / 100 : 0; }

}  // namespace

std::string spectatorJson(const SpectatorState& s) {
  using nlohmann::ordered_json;
  ordered_json j;
  j["time"] = round2(s.time);
  j["scene"] = s.scene;
  ordered_json chars = ordered_json::array();
  for (const SpectatorCharacter& c : s.characters)
    chars.push_back({{"id", c.id}, {"name", c.name}, {"team", c.team}, {"alive", c.alive}, {"local", c.local},
                     {"bot", c.bot}, {"hp", c.hp}, {"x", round2(c.x)}, {"z", round2(c.z)}, {"yaw", round2(c.yaw)}});
  j["characters"] = std::move(chars);
  auto circle = [](const SpectatorCircle& c) -> ordered_json {
    if (!c.valid) return nullptr;
    return {{"x", round2(c.x)}, {"z", round2(c.z)}, {"r", round2(c.radius)}};
  };
  j["current"] = circle(s.current);
  j["next"] = circle(s.next);
  j["phase"] = s.phase;
  j["phaseSeconds"] = round2(s.phaseSeconds);
  j["plane"] = s.plane ? ordered_json{{"x", round2(s.planeX)}, {"z", round2(s.planeZ)}, {"yaw", round2(s.planeYaw)}}
                       : ordered_json(nullptr);
  j["alive"] = s.alive;
  ordered_json kills = ordered_json::array();
  for (const SpectatorKill& k : s.kills) kills.push_back({{"time", round2(k.time)}, {"killer", k.killer}, {"victim", k.victim}});
  j["kills"] = std::move(kills);
  ordered_json placings = ordered_json::array();
  for (const SpectatorPlacing& p : s.placings) placings.push_back({{"rank", p.rank}, {"name", p.name}, {"time", round2(p.time)}});
  j["placings"] = std::move(placings);
  j["winner"] = s.battleEnded ? ordered_json(s.winner) : ordered_json(nullptr);
  auto marks = [](const std::vector<SpectatorState::Mark>& v) {
    ordered_json a = ordered_json::array();
    for (auto& m : v) a.push_back({{"x", round2(m.x)}, {"z", round2(m.z)}, {"kind", m.kind}});
    return a;
  };
  j["items"] = marks(s.items);
  j["shots"] = marks(s.shots);
  j["explosions"] = marks(s.explosions);
  j["airDrops"] = marks(s.airDrops);
  if (s.replay)
    j["replay"] = {{"frame", s.frame}, {"frames", s.frames}, {"paused", s.paused}, {"speed", s.speed}};
  else
    j["replay"] = nullptr;
  // Bytes that are not UTF-8 become U+FFFD instead of failing the whole state.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string mapJson(const MapData& map) {
  using nlohmann::ordered_json;
  ordered_json j;
  j["name"] = map.name;
  j["halfSize"] = map.halfSize;
  ordered_json obs = ordered_json::array();
  for (const AreaData& a : map.obstacles)
    obs.push_back({{"x", round2(a.position.x)}, {"z", round2(a.position.z)}, {"w", round2(a.size.x)}, {"d", round2(a.size.z)}});
  j["obstacles"] = std::move(obs);
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace valkor
