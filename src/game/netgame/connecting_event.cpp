/*
 * Restarts its timeout whenever it is enabled; if conneted is still false when that runs out, the
 * text changes and the loading picture is hidden.
 */
#include "game/netgame/connecting_event.h"

namespace valkor {

void ConnectingEvent::onEnable() {
  if (Preloading) Preloading->setActive(true);
  conneted = false;
  timeTemp = static_cast<float>(world().time().time);
  if (TextInfo) TextInfo->setText("Connecting to server");
}

void ConnectingEvent::onFrame() {
  if (conneted) return;
  if (static_cast<float>(world().time().time) < timeTemp + Timeout) return;
  if (TextInfo) TextInfo->setText("Connecting Time out");
  if (Preloading) Preloading->setActive(false);
}

}  // namespace valkor
