/*
 * Mirrors the world's log on screen. The subscription made on enable feeds HandleLog, which queues
 * the entry and rebuilds the text; onInterface only draws that text, so nothing is joined per
 * frame.
 */
#include "game/effects/debug_renderer.h"

#include "engine/immediate_ui.h"
#include "engine/ui_rect.h"

namespace valkor {

namespace {
const char* nameOf(DebugRenderer::LogType t) {
  switch (t) {
    case DebugRenderer::LogType::Log: return "Log";
    case DebugRenderer::LogType::Warning: return "Warning";
    case DebugRenderer::LogType::Error: return "Error";
    case DebugRenderer::LogType::Exception: return "Exception";
  }
  return "Log";
}
}  // namespace

void DebugRenderer::onStart() { world().log().info("Debug Renderer enabled."); }

void DebugRenderer::onEnable() {
  // A sub_ of 0 means not subscribed; the check keeps a repeated enable from receiving every line
  // twice.
  if (sub_) return;
  // The callback holds a Ref instead of `this`, so a line logged after the component is gone is
  // ignored.
  Ref<DebugRenderer> self(this);
  sub_ = world().log().subscribe([self](LogLevel level, std::string_view text) {
    DebugRenderer* d = self.get();
    if (!d) return;
    // World log lines come without a stack trace and never as Exception; that type is for direct
    // callers of HandleLog.
    d->HandleLog(text, {},
                 level == LogLevel::Error     ? LogType::Error
                 : level == LogLevel::Warning ? LogType::Warning
                                              : LogType::Log);
  });
}

void DebugRenderer::onDisable() {
  if (sub_) world().log().unsubscribe(sub_);
  sub_ = 0;
}

void DebugRenderer::HandleLog(std::string_view message, std::string_view stackTrace, LogType type) {
  myLogQueue.push_back("\n [" + std::string(nameOf(type)) + "] : " + std::string(message));
  if (type == LogType::Exception) myLogQueue.push_back("\n" + std::string(stackTrace));
  myLog.clear();
  for (const std::string& e : myLogQueue) myLog += e;
  // A height of 1080 keeps 43 entries; below 25 the limit is 0 and the queue is emptied after each
  // message.
  const size_t keep = static_cast<size_t>(std::max(0, static_cast<int>(canvasScreen(world()).height) / 25));
  // Every entry over the limit goes, so entries that arrive two at a time cannot grow the queue.
  while (myLogQueue.size() > keep) myLogQueue.pop_front();
}

void DebugRenderer::onInterface() {
  GuiLabel l;
  const CanvasScreen& screen = canvasScreen(world());
  l.width = screen.width;
  l.height = screen.height;
  l.text = myLog;
  gui(world()).label(world(), std::move(l));
}

}  // namespace valkor
