/*
 * Builds a session with a fake plug-in on an in-memory network, hosts a match in it and lets a
 * test drive it frame by frame. Time moves only when a step method runs, and timeline events
 * collect in `lines_` as "kind text" for count and linesOf to search. A joined client is a second
 * session with its own world, connected to the host's network and stepped in turn with it.
 */
#include "support/game_fixture.h"

#include <algorithm>

#include "game/core/timeline.h"
#include "game/character/character_system.h"
#include "game/match/battle_royale_game_play.h"
#include "game/netgame/game_network.h"
#include "game/netgame/player_connector.h"
#include "net/network_manager.h"

namespace valkor::test {

HostedMatch::HostedMatch(SessionOptions options, ContentData content, bool dedicated) : network_(options.seed) {
  plugin_ = std::make_shared<FakePlugin>();
  options.plugin = plugin_;
  session_ = std::make_unique<Session>(content, options);
  WorldScope scope(session_->world());
  // Subscribed before hosting starts, so the lines written during start-up are kept as well.
  Timeline::of(session_->world()).subscribe([this](std::string_view kind, std::string_view text) {
    lines_.push_back(std::string(kind) + " " + std::string(text));
  });
  if (!dedicated) {
    session_->host(network_.listen("match"));
    return;
  }
  GameNetwork* net = world().findObjectOfType<GameNetwork>();
  if (!net) return;
  // The controller template is assigned first, so it is in place when StartServer runs.
  net->NetworkGamePlay = world().findTemplate(content::controllerTemplate(options.mode));
  net->StartServer(content::kBattleScene, network_.listen("match"));
}

// The world goes first: its objects' last hooks may still write timeline lines into `lines_`.
HostedMatch::~HostedMatch() { session_.reset(); }

void HostedMatch::stepFrames(int n) {
  WorldScope scope(world());
  world().stepFrames(n);
}

void HostedMatch::stepSeconds(double s) {
  WorldScope scope(world());
  // The tiny slack absorbs rounding in the summed frame times, which could otherwise cost one
  // extra frame. The guard ends the loop even if the clock stops advancing.
  double end = world().time().realtimeSinceStartup + s - 1e-9;
  for (int guard = 0; guard < 10'000'000 && world().time().realtimeSinceStartup < end; ++guard) world().step();
}

void HostedMatch::stepGameSeconds(double s) {
  WorldScope scope(world());
  double end = world().time().time + s - 1e-9;
  // A match frozen for good (the win screen) would never get there: real time bounds the wait.
  double realEnd = world().time().realtimeSinceStartup + s + 30;
  while (world().time().time < end && world().time().realtimeSinceStartup < realEnd) world().step();
}

void HostedMatch::startBattle() {
  WorldScope scope(world());
  // Gives up silently after 3600 frames, so a test that depends on the battle should check
  // IsBattleStart afterwards.
  for (int guard = 0; guard < 60 * 60 && !(controller() && controller()->IsBattleStart); ++guard) world().step();
}

BattleRoyaleGamePlay* HostedMatch::controller() {
  // Null when the session has no controller or one of another type.
  return dynamic_cast<BattleRoyaleGamePlay*>(session_->controller());
}

CharacterSystem* HostedMatch::addCharacter(vec3 at, int hpMax, const std::string& name) {
  WorldScope scope(world());
  SceneObject* o = world().instantiate(*world().findTemplate(content::kPlayerTemplate), at, quat::identity());
  auto* c = o->getComponent<CharacterSystem>();
  c->UserName = name;
  // Health is held in a byte, so `hpMax` must lie within 0..255: 150 fits, while 300 would become
  // 44.
  c->HPmax = static_cast<uint8_t>(hpMax);
  c->HP = static_cast<uint8_t>(hpMax);
  // Spawned last, when name and health are already set.
  NetworkManager::of(world()).spawn(o);
  return c;
}

int HostedMatch::count(const std::string& line) const {
  return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

std::vector<std::string> HostedMatch::linesOf(const std::string& kind) const {
  std::vector<std::string> out;
  for (auto& l : lines_)
    if (l.rfind(kind + " ", 0) == 0) out.push_back(l.substr(kind.size() + 1));
  return out;
}

SessionOptions JoinedClient::options(uint64_t seed) {
  SessionOptions o;
  o.name = "client";
  o.seed = seed;
  o.plugin = std::make_shared<FakePlugin>();
  return o;
}

JoinedClient::JoinedClient(HostedMatch& host, ContentData content, uint64_t seed)
    : host_(host), session_(content, options(seed)) {
  // The name must equal the one the host listens on.
  session_.join(host.network().connect("match"));
}

void JoinedClient::stepBoth(int frames) {
  // Alternating single frames keeps the two worlds from drifting more than a frame apart during
  // the call.
  for (int f = 0; f < frames; ++f) {
    host_.stepFrames(1);
    WorldScope s(world());
    world().step();
  }
}

void JoinedClient::requestSpawn() {
  WorldScope s(world());
  for (PlayerConnector* c : world().findObjectsOfType<PlayerConnector>())
    if (c->isLocalPlayer()) c->RequestSpawn(0);
}

CharacterSystem* JoinedClient::mine() {
  for (CharacterSystem* c : world().findObjectsOfType<CharacterSystem>())
    if (c->computeIsMine()) return c;
  return nullptr;
}

CharacterSystem* JoinedClient::mineOnHost() {
  // Ownership is judged by connection here: the first character held by a remote connection is
  // taken, which identifies this client as long as it is the only remote one with a character.
  for (CharacterSystem* c : host_.world().findObjectsOfType<CharacterSystem>())
    if (NetConnection* conn = c->connectionToClient(); conn && !conn->isLocal) return c;
  return nullptr;
}

}  // namespace valkor::test
