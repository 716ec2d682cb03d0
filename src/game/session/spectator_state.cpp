#include "game/session/spectator_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/utf8.h"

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
  // Every character carries the "Player" tag (the match counts them the same way).
  w.findObjectsWithTag("Player", tagged_);
  for (SceneObject* po : tagged_) {
    CharacterSystem* c = po ? po->getComponent<CharacterSystem>() : nullptr;
    if (!c) continue;
    SpectatorCharacter s;
    SceneObject& o = *po;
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

// A JSON writer for the state, which is encoded ten times a second: one buffer, no tree.
struct JsonOut {
  std::string s;
  void raw(std::string_view t) { s.append(t); }
  // Hundredths are all a spectator needs: written as an integer of hundredths, without the
  // general float formatting.
  void num(double v) {
    double r = std::isfinite(v) ? std::round(v * 100) : 0;
    if (std::abs(r) > 9e15) r = 0;
    int64_t q = static_cast<int64_t>(r);
    if (q < 0) {
      s.push_back('-');
      q = -q;
    }
    num(q / 100);
    if (int64_t f = q % 100) {
      s.push_back('.');
      s.push_back(char('0' + f / 10));
      if (f % 10) s.push_back(char('0' + f % 10));
    }
  }
  void num(int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, ec == std::errc() ? end : buf);
  }
  void boolean(bool v) { s.append(v ? "true" : "false"); }
  // A JSON string: quotes, backslashes and controls escaped, bytes that are not UTF-8 as U+FFFD.
  void str(std::string_view t) {
    s.push_back('"');
    for (size_t i = 0; i < t.size();) {
      unsigned char c = static_cast<unsigned char>(t[i]);
      size_t n = utf8::sequenceLength(t, i);
      if (n == 0) {
        s.append("\\ufffd");
        ++i;
        continue;
      }
      if (c == '"' || c == '\\') {
        s.push_back('\\');
        s.push_back(char(c));
      } else if (c < 0x20 || c == 0x7F) {
        fmt::format_to(std::back_inserter(s), "\\u{:04x}", unsigned(c));
      } else {
        s.append(t.substr(i, n));
      }
      i += n;
    }
    s.push_back('"');
  }
  void key(std::string_view k) {
    if (!s.empty() && s.back() != '{' && s.back() != '[') s.push_back(',');
    str(k);
    s.push_back(':');
  }
  void item() {
    if (!s.empty() && s.back() != '{' && s.back() != '[') s.push_back(',');
  }
};

}  // namespace

std::string spectatorJson(const SpectatorState& st) {
  JsonOut j;
  j.s.reserve(256 + st.characters.size() * 110);
  j.raw("{");
  j.key("time");
  j.num(st.time);
  j.key("scene");
  j.str(st.scene);
  j.key("characters");
  j.raw("[");
  for (const SpectatorCharacter& c : st.characters) {
    j.item();
    j.raw("{");
    j.key("id");
    j.num(int64_t(c.id));
    j.key("name");
    j.str(c.name);
    j.key("team");
    j.num(int64_t(c.team));
    j.key("alive");
    j.boolean(c.alive);
    j.key("local");
    j.boolean(c.local);
    j.key("bot");
    j.boolean(c.bot);
    j.key("hp");
    j.num(int64_t(c.hp));
    j.key("x");
    j.num(double(c.x));
    j.key("z");
    j.num(double(c.z));
    j.key("yaw");
    j.num(double(c.yaw));
    j.raw("}");
  }
  j.raw("]");
  auto circle = [&](const char* name, const SpectatorCircle& c) {
    j.key(name);
    if (!c.valid) return j.raw("null");
    j.raw("{");
    j.key("x");
    j.num(double(c.x));
    j.key("z");
    j.num(double(c.z));
    j.key("r");
    j.num(double(c.radius));
    j.raw("}");
  };
  circle("current", st.current);
  circle("next", st.next);
  j.key("phase");
  j.num(int64_t(st.phase));
  j.key("phaseSeconds");
  j.num(double(st.phaseSeconds));
  j.key("plane");
  if (st.plane) {
    j.raw("{");
    j.key("x");
    j.num(double(st.planeX));
    j.key("z");
    j.num(double(st.planeZ));
    j.key("yaw");
    j.num(double(st.planeYaw));
    j.raw("}");
  } else {
    j.raw("null");
  }
  j.key("alive");
  j.num(int64_t(st.alive));
  j.key("kills");
  j.raw("[");
  for (const SpectatorKill& k : st.kills) {
    j.item();
    j.raw("{");
    j.key("time");
    j.num(k.time);
    j.key("killer");
    j.str(k.killer);
    j.key("victim");
    j.str(k.victim);
    j.raw("}");
  }
  j.raw("]");
  j.key("placings");
  j.raw("[");
  for (const SpectatorPlacing& p : st.placings) {
    j.item();
    j.raw("{");
    j.key("rank");
    j.num(int64_t(p.rank));
    j.key("name");
    j.str(p.name);
    j.key("time");
    j.num(p.time);
    j.raw("}");
  }
  j.raw("]");
  j.key("winner");
  if (st.battleEnded)
    j.str(st.winner);
  else
    j.raw("null");
  auto marks = [&](const char* name, const std::vector<SpectatorState::Mark>& v) {
    j.key(name);
    j.raw("[");
    for (auto& m : v) {
      j.item();
      j.raw("{");
      j.key("x");
      j.num(double(m.x));
      j.key("z");
      j.num(double(m.z));
      j.key("kind");
      j.str(m.kind);
      j.raw("}");
    }
    j.raw("]");
  };
  marks("items", st.items);
  marks("shots", st.shots);
  marks("explosions", st.explosions);
  marks("airDrops", st.airDrops);
  j.key("replay");
  if (st.replay) {
    j.raw("{");
    j.key("frame");
    j.num(int64_t(st.frame));
    j.key("frames");
    j.num(int64_t(st.frames));
    j.key("paused");
    j.boolean(st.paused);
    j.key("speed");
    j.num(st.speed);
    j.raw("}");
  } else {
    j.raw("null");
  }
  j.raw("}");
  return std::move(j.s);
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
