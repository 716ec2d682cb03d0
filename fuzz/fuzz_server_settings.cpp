// The dedicated server's outside texts: a settings file and the orchestrator's game server
// record, each arbitrary bytes. The first byte chooses which; every input gets a world of its own.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/core/valkor.h"
#include "game/netgame/dedicated_manager.h"
#include "game/netgame/orchestrator_link.h"
#include "game/netgame/server_settings.h"
#include "game/session/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace valkor;
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    Tunables s = serverSettings();
    s.readSettings(text, "fuzz");
    std::string error;
    for (const TunableDef* d : s.defs()) s.set(d->name, text, error);
    return 0;
  }
  SessionOptions o;
  o.headlessPlayer = false;
  Session session(content::minimal(), o);
  World& w = session.world();
  WorldScope scope(w);
  SceneObject* host = w.createObject("DedicatedServer");
  host->addComponent<DedicatedManager>()->setEnabled(false);
  auto* link = host->addComponent<OrchestratorLink>();
  link->setEnabled(false);
  link->readAllocation(text);
  return 0;
}
