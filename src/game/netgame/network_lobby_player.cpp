/*
 * Carries a lobby entry's ready mark from its owner to the server. The start of the local player
 * plans a time, the frame loop sends the command once when that time comes, and the server sets
 * the synced flag, whose change hook notes it on a pure client's timeline.
 */
#include "game/netgame/network_lobby_player.h"

#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/netgame/game_network.h"

namespace valkor {

void NetworkLobbyPlayer::describeNet(NetOps<NetworkLobbyPlayer>& n) {
  n.sync(VALKOR_SYNCED(NetworkLobbyPlayer, readyToBegin), 0);
  n.sync(VALKOR_SYNCED(NetworkLobbyPlayer, playerName), 1);
  n.command(VALKOR_CALL(NetworkLobbyPlayer, CmdReadyToBegin), CallPolicy::Rare());
}

void NetworkLobbyPlayer::SendReadyToBeginMessage() {
  if (asked_) return;
  asked_ = true;
  command(&NetworkLobbyPlayer::CmdReadyToBegin);
}

void NetworkLobbyPlayer::CmdReadyToBegin() { readyToBegin = true; }

void NetworkLobbyPlayer::OnReadyChanged(bool ready) {
  if (ready && isLocalPlayer() && !isServer()) timeline(world(), "lobby", "ready");
}

void NetworkLobbyPlayer::onStartLocalPlayer() {
  GameNetwork* net = Valkor::of(world()).gameNetwork.get();
  double after = net ? net->ReadyAfter : 0;
  // A negative ReadyAfter leaves readyAt_ at -1, so onFrame does not ask by itself; 0 asks on the
  // next frame.
  if (after >= 0) readyAt_ = world().time().realtimeSinceStartup + after;
}

void NetworkLobbyPlayer::onFrame() {
  if (readyAt_ < 0 || asked_ || !isLocalPlayer()) return;
  if (world().time().realtimeSinceStartup >= readyAt_) SendReadyToBeginMessage();
}

}  // namespace valkor
