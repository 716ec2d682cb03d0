/*
 * Keeps the chat lines, times their display and handles the input field. onFrame opens and closes
 * the input and hides the log after its time; onInterface draws both and sends the text. They
 * share the Return key: onFrame leaves it alone when there is text to send.
 */
#include "game/hud/chat_log.h"

#include "engine/immediate_ui.h"
#include "engine/input.h"
#include "engine/ui_rect.h"
#include "game/character/character_system.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/netgame/player_manager.h"

namespace valkor {

namespace {
CharacterSystem* playing(World& w) {
  PlayerManager* pm = Valkor::of(w).playerManager.get();
  return pm ? pm->PlayingCharacter.get() : nullptr;
}
}  // namespace

void ChatLog::AddLog(const std::string& text) {
  messages_.push_back(text);
  while (messages_.size() > kKeptMessages) messages_.pop_front();
  // Built anew from the kept messages, so the text drops the oldest line together with the deque.
  Log.clear();
  for (const std::string& m : messages_) {
    Log += '\n';
    Log += m;
  }
  showLog = true;
  timeTemp = static_cast<float>(world().time().time);
  timeline(world(), "chat", quote(text));
}

void ChatLog::Clear() {
  messages_.clear();
  Log.clear();
}

void ChatLog::onFrame() {
  float now = static_cast<float>(world().time().time);
  if (Input::of(world()).getKeyDown(Key::Return)) {
    // Return on an open input with text both sends and closes: the interface pass does that.
    if (!(ActiveChat && !chattext.empty())) {
      ActiveChat = !ActiveChat;
      if (ActiveChat) {
        timeTemp = now;
        showLog = true;
        gui(world()).focusControl("Chattext");
      }
    }
  }
  if (showLog && now >= timeTemp + ShowTextDuration) showLog = false;
}

void ChatLog::onInterface() {
  if (!playing(world())) return;
  ImmediateUi& ui = gui(world());
  const CanvasScreen& screen = canvasScreen(world());
  if (showLog) ui.label(world(), {10, 10, screen.width, 200}, Log, 17, TextColor, GuiAnchor::LowerLeft);
  if (!ActiveChat) return;
  // Renewed on each pass while the input is open, so the log's five seconds start when it closes.
  timeTemp = static_cast<float>(world().time().time);
  chattext = ui.textField(world(), "Chattext", {10, 210, 200, 20}, chattext);
  if (ui.keyEvent(world()) == Key::Return && !chattext.empty()) send();
  ui.focusControl("Chattext");
}

void ChatLog::send() {
  if (CharacterSystem* c = playing(world())) c->command(&CharacterSystem::CmdSendMessage, chattext);
  // Closing here is needed because onFrame skips the Return that sends.
  ActiveChat = false;
  chattext.clear();
}

}  // namespace valkor
