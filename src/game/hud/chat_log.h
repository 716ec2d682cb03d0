#pragma once
// The match's chat: a log of the last messages at the top left that fades after a while, and a
// one-line input opened with the Return key. Messages travel as a command of the sender's
// character to the server, which rebuilds every line (Character::CmdSendMessage), and come back
// to every copy through the character's client call. One per match, on the controller's object.

#include <deque>
#include <string>

#include "engine/color.h"
#include "engine/engine.h"

namespace valkor {

class ChatLog : public Component {
  VALKOR_COMPONENT(ChatLog, Component)

 public:
  static constexpr size_t kKeptMessages = 50;

  std::string Log;  // the kept messages, each preceded by a line break
  Color TextColor = Color::white();
  bool ActiveChat = false;
  float ShowTextDuration = 5;
  float timeTemp = 0;
  bool showLog = false;
  std::string chattext;

  void AddLog(const std::string& text);
  void Clear();

  void onFrame() override;
  void onInterface() override;

 private:
  void send();
  std::deque<std::string> messages_;
};

}  // namespace valkor
