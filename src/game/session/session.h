#pragma once
// A world set up for the game: content installed, the run-long services created, the platform
// services chosen. The program, the benchmarks and the multi-peer tests all start here.

#include <functional>
#include <memory>
#include <string>

#include "game/content/content.h"
#include "game/session/headless_player.h"
#include "engine/engine.h"
#include "net/transport.h"
#include "platform/plugin.h"
#include "platform/prefs.h"

namespace valkor {

class NetworkGameplayManager;

struct SessionOptions {
  ModelState mode = ModelState::OrdinaryEas;
  int players = 20;  // 20, 40 or 60 characters
  uint64_t seed = 1;
  bool realtime = false;  // steady clock instead of a manual one
  std::string name = "host";
  std::shared_ptr<Prefs> prefs;          // default: in memory
  std::shared_ptr<PluginBridge> plugin;  // default: answers nothing
  bool headlessPlayer = true;            // let HeadlessPlayer answer the screens
  // The frame clock, when neither the manual nor the steady one (recordings and replays).
  std::shared_ptr<FrameClock> clock;
  // Runs on the fresh world before anything is installed in it or the first frame runs: systems
  // added here see every frame from the first.
  std::function<void(World&)> onWorld;
  int level = -1;                        // a level index to host; -1: the battle of `mode`
  uint8_t team = 1;                      // the team the player picks where the level has teams
  HeadlessPolicy policy;                 // how it answers the result screens
};

class Session {
 public:
  Session(const ContentData& content, SessionOptions options);
  ~Session();

  World& world() { return *world_; }
  const SessionOptions& options() const { return options_; }

  // Hosts the battle at once, or first a lobby that clients can join (startBattle then).
  bool host(std::unique_ptr<Transport> listener, bool lobbyFirst = false);
  void startBattle();
  bool join(std::unique_ptr<Transport> toServer);
  // Loads the menu scene, from which the menu starts matches (GameNetwork's MakeListener and
  // MakeConnection say how they reach the network).
  void enterMenu();
  // Loads the start-up scene: the loading screen, which the plug-in's start-up handshake leaves
  // for the menu.
  void enterLoading();
  HeadlessPlayer* headlessPlayer() { return player_.get(); }

  // The match controller of this world, when one exists.
  NetworkGameplayManager* controller();
  // The local player's match is over: the rank arrived (killed) or the win was announced.
  bool matchOver();
  bool won();

 private:
  SessionOptions options_;
  std::unique_ptr<World> world_;
  std::string scene_;  // the scene the battle plays in
  Ref<HeadlessPlayer> player_;
};

}  // namespace valkor
