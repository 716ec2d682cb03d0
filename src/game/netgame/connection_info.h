#pragma once
// The connection settings form: address, port, server name, name filter and password of the
// network game service, the level to host and the camera view. The password is shown masked.

#include <string>

#include "engine/engine.h"
#include "engine/ui_text.h"

namespace valkor {

class ConnectionInfo : public Component {
  VALKOR_COMPONENT(ConnectionInfo, Component)

 public:
  Ref<Text> PortText;
  Ref<Text> PaasswordText;
  Ref<Text> ServerIPText;
  Ref<Text> ServerNameText;
  Ref<Text> ServerNameFillterText;
  Ref<Text> MapSelect;
  int ViewSelect = 0;  // the drop-down's choice
  int SceneStart = 0;  // the menu's level index

  void onEnable() override;

  void SetServerIP(const std::string& text);
  void SetServerNameFillter(const std::string& text);
  void SetServerName(const std::string& text);
  void SetPassword(const std::string& text);
  // A whole number from 0 to 65535 becomes the port; anything else leaves it and says why.
  // False when the port was left unchanged.
  bool SetPort(const std::string& text);
  // 0 -> Both, 1 -> FPS, 2 -> TPS; other values change nothing.
  void OnViewSelected(int type);
};

}  // namespace valkor
