/*
 * Collects what a spectator sees of a match and writes it as JSON. The tracker gathers kills,
 * placings and the winner from timeline events as they happen, while gather reads characters,
 * items and circles from the world at the moment it is called and adds copies of the collected
 * events. The writing half needs no world: it turns a filled state into text through one set of
 * value overloads that append to a single string. The map is written separately, through a JSON
 * tree.
 */
#include "game/session/spectator_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/utf8.h"

#include "game/character/character_system.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/match/battle_royale_game_play.h"
#include "game/items/item_data.h"
#include "game/items/world_item_index.h"
#include "game/weapons/explosion.h"
#include "game/weapons/fps_ray_active.h"
#include "game/world/air_drop.h"
#include "game/world/airplane.h"
#include "net/network_manager.h"

namespace valkor {

SpectatorTracker::SpectatorTracker(World& world) : world_(world) {
  // The callback captures this, so the tracker must stay at one address while subscribed. Times
  // are taken from the world's level clock when the event arrives.
  sub_ = Timeline::of(world_).subscribe([this](const TimelineEntry& e) {
    double t = world_.time().timeSinceLevelLoad;
    if (auto* k = e.as<events::Kill>()) {
      // A killer id of -1 is stored as an empty killer name, whatever name the event carries.
      kills_.push_back({t, k->killerId == -1 ? std::string() : k->killer, k->victim});
      // Drops the oldest entry, so the list holds at most kKillFeed kills, newest last.
      if (kills_.size() > kKillFeed) kills_.erase(kills_.begin());
    } else if (auto* d = e.as<events::Death>()) {
      placings_.push_back({d->rank, d->name, t});
    } else if (auto* b = e.as<events::BattleEnd>()) {
      winner_ = b->winner;
      ended_ = true;
    }
  });
}

// Without this the timeline would keep calling into a destroyed tracker. The world must therefore
// outlive the tracker.
SpectatorTracker::~SpectatorTracker() { Timeline::of(world_).unsubscribe(sub_); }

// Placings are replaced, not appended, so the caller passes the full list each time: two placings
// followed by a list of three leave three, not five. Placings gathered from the timeline are
// dropped too.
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

// 0 stands for an object without a network identity.
uint32_t netIdOf(const SceneObject& o) {
  auto* id = o.getComponent<NetIdentity>();
  return id ? id->netId : 0;
}

}  // namespace

// Refills a state that the caller may reuse from call to call. The replay fields (replay, frame,
// frames, paused, speed) are not touched here and stay as the caller set them.
void SpectatorTracker::gather(SpectatorState& out) {
  World& w = world_;
  out.time = w.time().timeSinceLevelLoad;
  out.scene = w.activeScene();
  out.characters.clear();
  out.shots.clear();
  // A shot shows in the first state gathered after it, and in any within kShotShows of it; a
  // state after a long gap (nobody watched) shows the last second's.
  double shotsSince = out.time - kShotShows;
  // Take kShotShows as 0.2 for example: with the last gather at 10.0 and now 10.5, the window
  // opens at 10.0 instead of 10.3; with now at 15.0 it opens at 14.0. If the time has gone back
  // since the last gather, the plain window applies.
  if (lastGather_ >= 0 && lastGather_ < shotsSince) shotsSince = std::max(lastGather_, out.time - 1.0);
  lastGather_ = out.time;
  // Every character carries the "Player" tag (the match counts them the same way).
  w.findObjectsWithTag("Player", tagged_);
  for (SceneObject* po : tagged_) {
    CharacterSystem* c = po ? po->getComponent<CharacterSystem>() : nullptr;
    if (!c) continue;
    // The reference stays valid through this pass because nothing else is appended to the
    // characters until the next one.
    SpectatorCharacter& s = out.characters.emplace_back();
    SceneObject& o = *po;
    if (auto* id = o.getComponent<NetIdentity>()) {
      s.id = id->netId;
      s.local = id->isLocalPlayer;
    }
    s.name = c->timelineName();
    s.userId = c->UserID.get();
    s.team = c->Team.get();
    // Both must hold: a character whose flag is still set but whose HP has reached 0 counts as
    // dead.
    s.alive = c->IsAlive && c->HP.get() > 0;
    s.bot = c->NetID.get() == -1;
    s.hp = c->HP.get();
    vec3 p = o.transform.position();
    s.x = p.x;
    s.z = p.z;
    s.yaw = yawOf(o);
    // The comparison is strict, so a shot at exactly the time of the last gather is not repeated
    // when the window opens there. Each ray end becomes its own line from the shared origin: a
    // shot with eight ends gives eight entries.
    if (auto* ray = o.getComponent<FPSRayActive>(); ray && ray->lastShotTime() > shotsSince) {
      vec3 from = ray->lastOrigin();
      for (const vec3& end : ray->lastRayEnds()) out.shots.push_back({from.x, from.z, end.x, end.z});
    }
  }
  out.items.clear();
  WorldItemIndex::of(w).forEach([&out](ItemData* item, vec3 p) {
    out.items.push_back({netIdOf(item->object()), p.x, p.z, item->timelineKey()});
  });
  out.explosions.clear();
  out.airDrops.clear();
  w.findObjectsOfType<Explosion>(explosions_);
  for (Explosion* e : explosions_) {
    vec3 p = e->object().transform.position();
    out.explosions.push_back({netIdOf(e->object()), p.x, p.z, e->itemKey});
  }
  w.findObjectsOfType<AirDrop>(crates_);
  for (AirDrop* d : crates_) {
    vec3 p = d->object().transform.position();
    out.airDrops.push_back({netIdOf(d->object()), p.x, p.z, "airdrop"});
  }
  // Cleared first because the state is reused: without a match controller, the values of an
  // earlier match would otherwise remain.
  out.current = out.next = {};
  out.phase = 0;
  out.phaseSeconds = 0;
  out.alive = 0;
  if (NetworkGameplayManager* m = Valkor::of(w).NetworkGameplay.get()) {
    out.alive = m->PlayersAlive.get();
    // Other match types report only the number alive; circles and phases exist just for battle
    // royale.
    if (auto* br = dynamic_cast<BattleRoyaleGamePlay*>(m)) {
      out.phase = br->currentArea;
      out.phaseSeconds = br->GetTimeToNextArea();
      if (br->Radius.get() > 0) out.next = {true, br->CentreArea->x, br->CentreArea->z, br->Radius.get()};
      if (SceneObject* last = br->lastDeadArea.get()) {
        vec3 p = last->transform.position();
        // The object's scale is the circle's diameter, so a scale of 300 gives a radius of 150. A
        // zero, negative or non-finite radius leaves the current circle unset.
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
  // Only the copy is sorted; placings_ keeps its order of arrival. Entries of equal rank may come
  // out in either order.
  std::sort(out.placings.begin(), out.placings.end(), [](auto& a, auto& b) { return a.rank < b.rank; });
  out.winner = winner_;
  out.battleEnded = ended_;
}

namespace {

// JSON has no NaN or infinity, so those become 0.
double round2(double v) { return std::isfinite(v) ? std::round(v * 100) / 100 : 0; }

// A JSON writer for the state, which is encoded ten times a second: one buffer, no tree. Every
// object is written by one call, object(j, "key", value, "key", value, ...), whatever its shape;
// a value is a number, a switch, a text, a record below, a list of them, or null.
struct JsonOut {
  std::string& s;
  void raw(std::string_view t) { s.append(t); }
  // Hundredths are all a spectator needs: written as an integer of hundredths, without the
  // general float formatting.
  void num(double v) {
    // 12.5 becomes 1250 and is written as 12, a point and 5, the trailing zero left out; 3.07
    // becomes 307 and keeps both digits.
    double r = std::isfinite(v) ? std::round(v * 100) : 0;
    // Keeps the cast to int64_t in range; anything larger is written as 0.
    if (std::abs(r) > 9e15) r = 0;
    int64_t q = static_cast<int64_t>(r);
    // The sign is written by hand because the whole part can lose it: -0.5 is -50 hundredths, and
    // -50 / 100 is 0.
    if (q < 0) {
      s.push_back('-');
      q = -q;
    }
    integer(q / 100);
    if (int64_t f = q % 100) {
      s.push_back('.');
      s.push_back(char('0' + f / 10));
      if (f % 10) s.push_back(char('0' + f % 10));
    }
  }
  void integer(int64_t v) {
    // The longest int64_t takes 20 characters with its sign, so the buffer always suffices.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, ec == std::errc() ? end : buf);
  }
  // A JSON string: quotes, backslashes and controls escaped, bytes that are not UTF-8 as U+FFFD.
  void str(std::string_view t) {
    s.push_back('"');
    for (size_t i = 0; i < t.size();) {
      unsigned char c = static_cast<unsigned char>(t[i]);
      size_t n = utf8::sequenceLength(t, i);
      // A length of 0 marks a byte that starts no valid sequence. Only that byte is skipped, so
      // reading resumes at the very next one.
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
};

struct Null {};
// A record or null.
template <class T>
struct Maybe {
  bool present;
  // A reference, not a copy: the value must outlive the call that writes it, and must exist even
  // when present is false.
  const T& value;
};

void value(JsonOut& j, Null) { j.raw("null"); }
void value(JsonOut& j, bool v) { j.raw(v ? "true" : "false"); }
void value(JsonOut& j, double v) { j.num(v); }
void value(JsonOut& j, float v) { j.num(double(v)); }
// Catches every integer width, so a uint8_t is written as a number and not as a character. A bool
// is integral too, but the plain overload above is preferred to a template.
template <class T>
  requires std::is_integral_v<T>
void value(JsonOut& j, T v) {
  j.integer(static_cast<int64_t>(v));
}
// Every text form has its own overload, used or not: a pointer must never fall to the bool one.
[[maybe_unused]] void value(JsonOut& j, std::string_view v) { j.str(v); }
void value(JsonOut& j, const std::string& v) { j.str(v); }
[[maybe_unused]] void value(JsonOut& j, const char* v) { j.str(v); }
template <class T>
void value(JsonOut& j, const std::vector<T>& list);
template <class T>
void value(JsonOut& j, const Maybe<T>& m);

// Ends the recursion of the template below once all pairs are written.
void fields(JsonOut&) {}
template <class V, class... Rest>
void fields(JsonOut& j, const char* key, const V& v, const Rest&... rest) {
  j.str(key);
  j.raw(":");
  // Overloads declared further down are found as well, because the lookup at instantiation also
  // searches the namespace of JsonOut.
  value(j, v);
  // The comma depends on pairs still to come, so the last one has none: "x", 1, "z", 2 gives
  // "x":1,"z":2.
  if constexpr (sizeof...(rest) > 0) j.raw(",");
  fields(j, rest...);
}
template <class... Fields>
void object(JsonOut& j, const Fields&... kv) {
  j.raw("{");
  fields(j, kv...);
  j.raw("}");
}

// The records of the state, each by its fields.
void value(JsonOut& j, const SpectatorCharacter& c) {
  object(j, "id", c.id, "name", c.name, "team", c.team, "alive", c.alive, "local", c.local, "bot", c.bot, "hp", c.hp,
         "x", c.x, "z", c.z, "yaw", c.yaw);
}
void value(JsonOut& j, const SpectatorCircle& c) {
  // An unset circle is written as null, so the key is present in every state.
  if (!c.valid) return value(j, Null{});
  object(j, "x", c.x, "z", c.z, "r", c.radius);
}
void value(JsonOut& j, const SpectatorKill& k) { object(j, "time", k.time, "killer", k.killer, "victim", k.victim); }
void value(JsonOut& j, const SpectatorPlacing& p) { object(j, "rank", p.rank, "name", p.name, "time", p.time); }
void value(JsonOut& j, const SpectatorState::Mark& m) { object(j, "id", m.id, "x", m.x, "z", m.z, "kind", m.kind); }
void value(JsonOut& j, const SpectatorState::Shot& t) { object(j, "x", t.x, "z", t.z, "tx", t.tx, "tz", t.tz); }
// Groups the state's separate plane fields into one record, so that Maybe can write either the
// whole or null.
struct Plane {
  float x, z, yaw;
};
void value(JsonOut& j, const Plane& p) { object(j, "x", p.x, "z", p.z, "yaw", p.yaw); }
struct ReplayPosition {
  uint64_t frame, frames;
  bool paused;
  double speed;
};
void value(JsonOut& j, const ReplayPosition& r) {
  object(j, "frame", r.frame, "frames", r.frames, "paused", r.paused, "speed", r.speed);
}

template <class T>
void value(JsonOut& j, const std::vector<T>& list) {
  j.raw("[");
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) j.raw(",");
    value(j, list[i]);
  }
  j.raw("]");
}
template <class T>
void value(JsonOut& j, const Maybe<T>& m) {
  if (m.present)
    value(j, m.value);
  else
    value(j, Null{});
}

}  // namespace

void writeSpectatorJson(const SpectatorState& st, std::string& out, bool withItems) {
  out.clear();
  JsonOut j{out};
  // These locals must live until the fields call below is done, since Maybe only refers to them.
  Plane plane{st.planeX, st.planeZ, st.planeYaw};
  ReplayPosition replay{st.frame, st.frames, st.paused, st.speed};
  // The braces are written by hand instead of through object because the items may still be added
  // before the closing one.
  j.raw("{");
  fields(j, "time", st.time, "scene", st.scene, "characters", st.characters, "current", st.current, "next", st.next,
         "phase", st.phase, "phaseSeconds", st.phaseSeconds, "plane", Maybe<Plane>{st.plane, plane}, "alive", st.alive,
         "kills", st.kills, "placings", st.placings, "winner", Maybe<std::string>{st.battleEnded, st.winner}, "shots",
         st.shots, "explosions", st.explosions, "airDrops", st.airDrops, "replay",
         Maybe<ReplayPosition>{st.replay, replay});
  if (withItems) {
    j.raw(",");
    fields(j, "items", st.items);
  }
  j.raw("}");
}

// Writes a bare array, each entry encoded as in the "items" list of the full state.
void writeSpectatorItemsJson(const std::vector<SpectatorState::Mark>& items, std::string& out) {
  out.clear();
  JsonOut j{out};
  value(j, items);
}

std::string spectatorJson(const SpectatorState& st) {
  std::string out;
  // A size estimate to avoid repeated growth: 20 characters and 100 items reserve 256 + 2200 +
  // 4800 = 7256 bytes. A longer text still fits, as the string grows.
  out.reserve(256 + st.characters.size() * 110 + st.items.size() * 48);
  writeSpectatorJson(st, out);
  return out;
}

std::string mapJson(const MapData& map) {
  using nlohmann::ordered_json;
  // The ordered variant keeps the keys in the order they are added here.
  ordered_json j;
  j["name"] = map.name;
  j["halfSize"] = map.halfSize;
  ordered_json obs = ordered_json::array();
  // The map is seen from above: width and depth come from the x and z sizes, and height is left
  // out.
  for (const AreaData& a : map.obstacles)
    obs.push_back({{"x", round2(a.position.x)}, {"z", round2(a.position.z)}, {"w", round2(a.size.x)}, {"d", round2(a.size.z)}});
  j["obstacles"] = std::move(obs);
  // Compact output on one line. The replace handler puts U+FFFD where a name is not valid UTF-8;
  // the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace valkor
