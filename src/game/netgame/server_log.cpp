/*
 * Keeps a rolling text of server events and draws it under the network tracer's traffic line.
 * Writers reach it through one instance held in the world's state, and Log rebuilds the joined
 * text on each call, so drawing only adds the header.
 */
#include "game/netgame/server_log.h"

#include "engine/immediate_ui.h"
#include "game/core/timeline.h"
#include "game/netgame/network_tracer.h"

namespace valkor {

namespace {
struct ServerLogInstance {
  Ref<ServerLog> instance;
};
}  // namespace

ServerLog* ServerLog::instance(World& w) { return w.state<ServerLogInstance>().instance.get(); }

void ServerLog::write(World& w, const std::string& text) {
  if (ServerLog* l = instance(w)) l->Log(text);
}

void ServerLog::onCreate() {
  // The first one wins; it is the instance from creation so the hosting it starts is logged.
  if (!instance(world())) world().state<ServerLogInstance>().instance = this;
}

// Takes the role if the instance chosen at creation is gone by now.
void ServerLog::onStart() {
  if (!instance(world())) world().state<ServerLogInstance>().instance = this;
}

void ServerLog::Log(const std::string& text) {
  myLogQueue.push_back(text);
  log.clear();
  for (const std::string& line : myLogQueue) {
    log += line;
    log += '\n';
  }
  // With 600 pixels and 20 per line the capacity is 28: the 29th push still shows 29 lines, then
  // the queue drops to 28.
  float perLine = linesize > 0 ? linesize : 20.f;
  double capacity = static_cast<double>(screenHeight) / perLine - 2;
  if (static_cast<double>(myLogQueue.size()) > capacity) myLogQueue.pop_front();
  timeline(world(), "server", text);
}

std::string ServerLog::screenText() {
  if (NetworkTracer* t = NetworkTracer::instance(world())) headerLog = t->Detail;
  return headerLog + "\n" + log;
}

void ServerLog::onInterface() {
  GuiLabel l;
  l.width = 800;
  l.height = static_cast<float>(screenHeight);
  l.text = screenText();
  gui(world()).label(world(), std::move(l));
}

}  // namespace valkor
