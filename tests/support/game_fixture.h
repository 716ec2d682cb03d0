#pragma once
// Fixtures for game tests: small content built in code (tests never read data/), and a hosted
// match over the in-memory network with a fake plug-in and an in-memory profile.

#include <memory>
#include <string>
#include <vector>

#include "game/session/session.h"
#include "net/memory_transport.h"
#include "support/fake_plugin.h"

namespace valkor {
class CharacterSystem;
class BattleRoyaleGamePlay;
}  // namespace valkor

namespace valkor::test {

class HostedMatch {
 public:
  // `dedicated`: a server without a local player (GameNetwork::StartServer), whose clients are all
  // remote.
  explicit HostedMatch(SessionOptions options = {}, ContentData content = content::minimal(), bool dedicated = false);
  ~HostedMatch();

  World& world() { return session_->world(); }
  Session& session() { return *session_; }
  FakePlugin& plugin() { return *plugin_; }
  MemoryNetwork& network() { return network_; }

  void stepFrames(int n);
  // Real seconds (the clock that runs while offers pause the match).
  void stepSeconds(double s);
  // Game seconds: pauses are waited out (the headless player closes offers after a second), for
  // at most half a minute of real time beyond `s`.
  void stepGameSeconds(double s);
  // Steps until the battle has started.
  void startBattle();
  // A character without a player id (a bot's body without its controller) on the ground at `at`.
  CharacterSystem* addCharacter(vec3 at, int hpMax = 150, const std::string& name = "bot");
  BattleRoyaleGamePlay* controller();
  // Timeline lines "kind text" seen so far.
  const std::vector<std::string>& timeline() const { return lines_; }
  int count(const std::string& line) const;
  std::vector<std::string> linesOf(const std::string& kind) const;

 private:
  MemoryNetwork network_;
  std::shared_ptr<FakePlugin> plugin_;
  std::unique_ptr<Session> session_;
  std::vector<std::string> lines_;
};

// A client session joined to a hosted match over its in-memory network, with its own seed (and
// so its own player id) and a fake plug-in.
class JoinedClient {
 public:
  explicit JoinedClient(HostedMatch& host, ContentData content = content::minimal(), uint64_t seed = 9);
  World& world() { return session_.world(); }
  Session& session() { return session_; }
  // Steps the host, then the client, frame by frame.
  void stepBoth(int frames);
  // Asks for the client's own character, as its player does: through its local connector.
  void requestSpawn();
  // The client's own character: its own copy, and the server's copy (null while there is none).
  CharacterSystem* mine();
  CharacterSystem* mineOnHost();

 private:
  static SessionOptions options(uint64_t seed);
  HostedMatch& host_;
  Session session_;
};

}  // namespace valkor::test
