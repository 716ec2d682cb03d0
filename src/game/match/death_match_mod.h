#pragma once
// The deathmatch team choice, beside any match controller: no saving and no automatic respawn,
// and while the player has no living character two picture buttons in the middle of the screen
// send the spawn request of team A or team B.

#include <string>

#include "engine/engine.h"

namespace valkor {

class PlayerConnector;

class DeathMatchMod : public Component {
  VALKOR_COMPONENT(DeathMatchMod, Component)

 public:
  std::string TeamA = "TeamA";  // pictures of the two buttons
  std::string TeamB = "TeamB";
  std::string skin;             // the interface skin of the buttons
  Ref<PlayerConnector> playerConnector;
  int screenWidth = 1280;
  int screenHeight = 720;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onInterface() override;

  // The buttons' rectangles on the screen (x, y, width, height) while they are shown.
  struct Box {
    int x, y, width, height;
  };
  Box buttonA() const;
  Box buttonB() const;
  // A click at screen point (x, y): the spawn request of the button hit, if one is shown there.
  bool click(int x, int y);
  bool buttonsShown() const;
};

}  // namespace valkor
