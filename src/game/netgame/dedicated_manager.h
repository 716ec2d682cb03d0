#pragma once
// The unattended server: hosts a lobby, starts the level once enough players are in it and ready,
// ends the hosting a few seconds after the match is over and, with AutoRestart, hosts a new lobby
// a few seconds later. One timer stamp (timeTmp) serves every state: each state restarts it when
// it acts.
//
// lobby (waiting for MinimumPlayer) -> match (IsPlaying) -> over (DisconnectTime s) -> hosting
// stopped -> after RestartTime s a new lobby (AutoRestart), or idle ("No restart").

#include <string>

#include "engine/engine.h"

namespace valkor {

class NetworkLobbyPlayer;
class PlayerConnector;

class DedicatedManager : public Component {
  VALKOR_COMPONENT(DedicatedManager, Component)

 public:
  Ref<NetworkLobbyPlayer> CurrentPlayerLobby;  // the server's own lobby entry
  Ref<PlayerConnector> CurrentPlayer;          // a dedicated server has no player of its own: stays empty
  bool Online = true;
  std::string ServerName = "Valkor BG dedicated server";
  std::string ServerPassword;  // never logged
  int SceneStartIndex = 0;
  int MinimumPlayer = 1;
  int BotNumber = 1;
  float UpdateTime = 1;  // 0 or less: every frame
  float RestartTime = 5;
  float DisconnectTime = 5;
  bool AutoRestart = true;
  Ref<SceneObject> LogCam;
  float timeTmp = 0;
  bool isServerRestarting = false;
  bool isGameEnded = false;
  bool isStarted = false;
  Ref<SceneObject> lobbyInstance;

  // Set while an orchestrator has not yet handed this server to players: no match starts.
  bool WaitForAllocation = false;
  // Matches that reached their end since the server started.
  int matchesOver = 0;
  // Hosting ended and no new lobby follows (AutoRestart off, or hosting failed).
  bool idle = false;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  // A dedicated server never pauses its game time: a screen that paused it (an offer, a result
  // panel of nobody's) is undone within the same frame.
  void onLateFrame() override;
  void onDestroy() override;

  void StartDedicated();
  // Called by the network game service when hosting stops; acts only while this is active.
  void OnDisconnect();
  // Starts the lobby's countdown whatever the readiness.
  void ForceStartServer();

 private:
  float now() const { return static_cast<float>(world().time().time); }
  void matchStep();
  void lobbyStep();
  void hostServerEntry();
};

}  // namespace valkor
