/*
 * Turns the transport's running byte totals into per-second figures and draws them as one line of
 * text. The frame step samples and stores the line; the interface step only shows what is stored,
 * while ShowGUI is on.
 */
#include "game/netgame/network_tracer.h"

#include <fmt/format.h>

#include "engine/immediate_ui.h"
#include "net/network_manager.h"

namespace valkor {

namespace {
struct TracerInstance {
  Ref<NetworkTracer> instance;
};
}  // namespace

NetworkTracer* NetworkTracer::instance(World& w) { return w.state<TracerInstance>().instance.get(); }

void NetworkTracer::onCreate() {
  // The first tracer created in a world becomes its instance, and a later one does not replace it.
  if (!instance(world())) world().state<TracerInstance>().instance = this;
}

std::string NetworkTracer::detailText(uint64_t total, uint64_t totalPerSec, uint64_t user, uint64_t userPerSec) {
  return fmt::format("Server Total byte ({}):{}byte/sec | User total byte ({}):{}byte/sec", total, totalPerSec, user,
                     userPerSec);
}

void NetworkTracer::onFrame() {
  NetworkManager* net = NetworkManager::find(world());
  // Without a running transport the line is emptied, which also hides it, and sampled_ is cleared
  // so the next transport gets a new base.
  if (!net || !net->active() || !net->transport()) {
    Detail.clear();
    sampled_ = false;
    return;
  }
  TransportStats s = net->transportStats();
  float now = static_cast<float>(world().time().realtimeSinceStartup);
  if (!sampled_) {
    // A new transport starts its counters at 0: the first sample is the base, not a second.
    sampled_ = true;
    userbyteTmp = s.userBytesSent;
    totalbyteTmp = s.wireBytesSent;
    timeTmp = now;
    Detail = detailText(s.wireBytesSent, totalbytePerSec, s.userBytesSent, userbytePerSec);
  } else if (now - timeTmp >= 1.f) {
    // A total below the stored one gives 0, because the unsigned subtraction would wrap to a huge
    // number. Going from 5000 to 8000 bytes gives 3000.
    userbytePerSec = s.userBytesSent >= userbyteTmp ? s.userBytesSent - userbyteTmp : 0;
    totalbytePerSec = s.wireBytesSent >= totalbyteTmp ? s.wireBytesSent - totalbyteTmp : 0;
    userbyteTmp = s.userBytesSent;
    totalbyteTmp = s.wireBytesSent;
    timeTmp = now;
    // Built at each sample rather than each frame: the totals it shows are the sample's.
    Detail = detailText(s.wireBytesSent, totalbytePerSec, s.userBytesSent, userbytePerSec);
  }
}

void NetworkTracer::onInterface() {
  if (!ShowGUI || Detail.empty()) return;
  GuiLabel l;
  l.width = 800;
  l.height = 20;
  l.text = Detail;
  gui(world()).label(world(), std::move(l));
}

}  // namespace valkor
