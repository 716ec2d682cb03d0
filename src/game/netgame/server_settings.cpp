/*
 * Copies the parsed settings into the fields of whichever server components exist, skipping a null
 * one.
 */
#include "game/netgame/server_settings.h"

#include "game/netgame/dedicated_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/server_log.h"

namespace valkor {

// Overwrites the fields on each call, so values set on the components earlier are lost. The listen
// address, match limit, orchestrator wait and trace period are not copied here and must be read
// from the settings elsewhere.
void applyServerSettings(const Tunables& s, DedicatedManager* d, GameNetwork* net, ServerLog* log) {
  using namespace tunable;
  if (d) {
    d->Online = s.on(kOnline);
    d->ServerName = s.text(kServerName);
    d->ServerPassword = s.text(kServerPassword);
    d->SceneStartIndex = s.getInt(kSceneStartIndex);
    d->MinimumPlayer = s.getInt(kMinimumPlayer);
    d->BotNumber = s.getInt(kBotNumber);
    d->UpdateTime = static_cast<float>(s.get(kUpdateTime));
    d->DisconnectTime = static_cast<float>(s.get(kDisconnectTime));
    d->RestartTime = static_cast<float>(s.get(kRestartTime));
    d->AutoRestart = s.on(kAutoRestart);
  }
  if (net) {
    net->StartCountdown = static_cast<float>(s.get(kStartCountdown));
    net->maxConnections = s.getInt(kMaxConnections);
  }
  if (log) {
    log->screenHeight = s.getInt(kLogScreenHeight);
    log->linesize = static_cast<float>(s.get(kLogLineSize));
  }
}

}  // namespace valkor
