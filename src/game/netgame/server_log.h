#pragma once
// The dedicated server's on-screen log: a rolling list of server events as tall as the screen
// allows, under the traffic line of the network tracer. Each line also goes on the timeline as
// "server <text>", which is how a headless server prints it.

#include <deque>
#include <string>

#include "engine/engine.h"

namespace valkor {

class ServerLog : public Component {
  VALKOR_COMPONENT(ServerLog, Component)

 public:
  std::string log;
  std::string headerLog;
  std::deque<std::string> myLogQueue;
  float linesize = 20;     // pixels per line; 0 or less counts as 20
  int screenHeight = 600;  // pixels of the screen the log fills

  void onCreate() override;
  void onStart() override;
  void onInterface() override;

  void Log(const std::string& text);
  // The text the interface pass shows: the traffic line, a line break, the log.
  std::string screenText();

  // Writes to the world's server log when one exists.
  static void write(World& w, const std::string& text);
  static ServerLog* instance(World& w);
};

}  // namespace valkor
