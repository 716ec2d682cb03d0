#pragma once
// The on-screen log: while enabled it receives every line of the world's log and draws them as
// one label. It keeps as many entries as fit the screen at 25 pixels a line (screen height / 25),
// dropping the oldest; the text shown is built before the drop, so it can hold one entry more.

#include <deque>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace valkor {

class DebugRenderer : public Component {
  VALKOR_COMPONENT(DebugRenderer, Component)

 public:
  enum class LogType { Log, Warning, Error, Exception };

  std::string myLog;
  std::deque<std::string> myLogQueue;

  // One message; an exception also adds its stack trace as an entry of its own.
  void HandleLog(std::string_view message, std::string_view stackTrace, LogType type);

  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onInterface() override;

 private:
  int sub_ = 0;
};

}  // namespace valkor
