/*
 * Runs an unattended server through lobby, match, shutdown and restart. StartDedicated writes the
 * settings into the network service and game manager and begins hosting; onFrame then calls
 * matchStep while the game manager's IsPlaying is set and lobbyStep otherwise. The flags
 * isStarted, isGameEnded and isServerRestarting mark the place in the cycle, and timeTmp is shared
 * by the waits for disconnecting, restarting and checking the lobby.
 */
#include "game/netgame/dedicated_manager.h"

#include <fmt/format.h>

#include "engine/audio.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/match/network_gameplay_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/network_lobby_player.h"
#include "game/netgame/server_log.h"
#include "platform/privacy.h"

namespace valkor {

void DedicatedManager::onCreate() {
  world().dontDestroyOnLoad(&object());
  Valkor& v = Valkor::of(world());
  // The first manager keeps the entry, and onDestroy clears it only for the manager that holds it.
  if (!v.dedicatedManager) v.dedicatedManager = this;
}

void DedicatedManager::onDestroy() {
  Valkor& v = Valkor::of(world());
  if (v.dedicatedManager.get() == this) v.dedicatedManager = {};
}

void DedicatedManager::onStart() {
  world().log().info("Device ID " + maskId(world().app().deviceUniqueIdentifier));
  StartDedicated();
  // Nothing is heard on a server.
  audio(world()).masterVolume = 0;
}

void DedicatedManager::StartDedicated() {
  // The lobby object survives scene changes, so a restart has to remove the previous one itself.
  if (lobbyInstance) world().destroy(lobbyInstance.get());
  lobbyInstance = world().createObject("LobbyInstance");
  world().dontDestroyOnLoad(lobbyInstance.get());
  Valkor& v = Valkor::of(world());
  GameNetwork* net = v.gameNetwork.get();
  if (net) {
    // Written before HostGame below, so that hosting starts with these values.
    net->IsDedicatedServer = true;
    net->matchName = ServerName;
    net->hostPassword = ServerPassword;
  }
  if (GameManager* gm = v.gameManager.get()) {
    gm->BotNumber = BotNumber;
    gm->BotMax = BotNumber;
    gm->IsAutoSpawn = true;
  }
  isServerRestarting = false;
  isGameEnded = false;
  isStarted = false;
  idle = false;
  if (!net) return;
  bool hosted = false;
  if (Online) {
    net->StartMatchMaker();
    hosted = net->HostGame(SceneStartIndex, true);
    if (hosted) ServerLog::write(world(), "Starting new lobby on online relay service");
  } else {
    hosted = net->HostGame(SceneStartIndex, false);
    if (hosted)
      ServerLog::write(world(), fmt::format("Starting new lobby on Local network : {}:{}", net->networkAddress,
                                            net->net().transport() ? net->net().transport()->localAddress().port
                                                                   : net->networkPort));
  }
  if (!hosted) {
    ServerLog::write(world(), "Hosting failed");
    idle = true;
  }
}

// The server's own entry lives in the lobby scene (it goes with it) and is never spawned; it is
// made once that scene has loaded.
void DedicatedManager::hostServerEntry() {
  SceneObject* o = world().createObject("ServerLobbyPlayer");
  auto* entry = o->addComponent<NetworkLobbyPlayer>();
  entry->isServerEntry = true;
  entry->readyToBegin = true;
  entry->entry.playerName = ServerName;
  CurrentPlayerLobby = entry;
}

void DedicatedManager::onFrame() {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  if (gm && gm->IsPlaying)
    matchStep();
  else
    lobbyStep();
}

void DedicatedManager::onLateFrame() {
  // Put back late in the frame, so that a pause set during it does not hold up the server's game
  // time.
  if (world().time().timeScale != 1) world().time().timeScale = 1;
}

void DedicatedManager::matchStep() {
  Valkor& v = Valkor::of(world());
  GameNetwork* net = v.gameNetwork.get();
  NetworkGameplayManager* match = v.NetworkGameplay.get();
  if (!net || !net->net().isServer() || !match) return;
  if (!(match->IsBattleStart && match->IsBattleEnded)) return;
  if (!isGameEnded) {
    world().log().info("Game is over");
    ServerLog::write(world(), "Match is over");
    // Makes this branch run once per match, so matchesOver rises by one and the wait is timed from
    // the end of the battle. With a DisconnectTime of 10, a match ending at 100 is disconnected on
    // the first frame at 110 or later.
    isGameEnded = true;
    ++matchesOver;
    timeTmp = now();
  } else if (!isServerRestarting && now() >= timeTmp + DisconnectTime) {
    net->Disconnect();
    world().log().info("Stop host!");
    isServerRestarting = true;
    timeTmp = now();
  }
}

void DedicatedManager::lobbyStep() {
  Valkor& v = Valkor::of(world());
  GameNetwork* net = v.gameNetwork.get();
  if (isServerRestarting) {
    if (now() >= timeTmp + RestartTime) {
      if (AutoRestart) {
        world().log().info("Restart!");
        StartDedicated();
        isServerRestarting = false;
        ServerLog::write(world(), "Restart hosting..");
      } else {
        ServerLog::write(world(), "No restart");
        isServerRestarting = false;
        idle = true;
      }
      // Set after StartDedicated, so the new lobby gets a full UpdateTime before its first check.
      timeTmp = now();
    }
    // While a restart is pending, no lobby entry is made and no match is started.
    return;
  }
  // The entry goes with the lobby scene, which empties the reference, so a fresh one is made on
  // the next visit.
  if (net && !CurrentPlayerLobby && net->IsInLobbyScene()) hostServerEntry();
  if (now() <= timeTmp + UpdateTime) return;
  if (net && CurrentPlayerLobby && net->net().isServer() && !isStarted && !WaitForAllocation && net->IsInLobbyScene()) {
    auto entries = net->lobbyPlayers();
    // The server's own entry is taken off: a MinimumPlayer of 2 needs three entries.
    if (static_cast<int>(entries.size()) - 1 >= MinimumPlayer) {
      world().log().info("Start Server");
      std::vector<PlayerLobby> players;
      for (NetworkLobbyPlayer* p : entries)
        if (!p->isServerEntry) players.push_back(p->entry);
      net->AssignPlayersToSpawn(players);
      // A start that fails leaves isStarted false, and the lobby is checked again after the next
      // UpdateTime.
      isStarted = net->StartServerGame();
    }
  }
  timeTmp = now();
}

void DedicatedManager::OnDisconnect() {
  if (!isActiveAndEnabled()) return;
  // Sends onFrame to lobbyStep, where RestartTime is counted from the time stored below.
  if (GameManager* gm = Valkor::of(world()).gameManager.get()) gm->IsPlaying = false;
  world().log().info("Server disconnected, Restarting..");
  isServerRestarting = true;
  timeTmp = now();
  ServerLog::write(world(), "Stopped Host.");
}

void DedicatedManager::ForceStartServer() {
  ServerLog::write(world(), "Force start match");
  if (GameNetwork* net = Valkor::of(world()).gameNetwork.get()) {
    // The minimum player count, the allocation wait and the lobby timer are not consulted on this
    // path.
    std::vector<PlayerLobby> players;
    for (NetworkLobbyPlayer* p : net->lobbyPlayers())
      if (!p->isServerEntry) players.push_back(p->entry);
    net->AssignPlayersToSpawn(players);
    net->StartServerCountdown();
    // Keeps lobbyStep from starting the same match a second time while the countdown runs.
    isStarted = true;
  }
}

}  // namespace valkor
