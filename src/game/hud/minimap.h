#pragma once
// The map view: the level's map with the player's marker, the current zone boundary and the next
// safe zone, and the time left until the zone next shrinks. World x goes to map x and world z to
// map y, scaled by the map's size over the level's real size, the world origin at the map's anchor.
// Until the level's real size is known (unset or 0) nothing is placed: there is nothing to divide by.

#include <optional>
#include <string>

#include "engine/ui_rect.h"
#include "engine/ui_text.h"

namespace valkor {

class Minimap : public Component {
  VALKOR_COMPONENT(Minimap, Component)

 public:
  bool FixedPlayer = false;
  vec2 WorldRealSize{};
  Ref<Image> MiniMap;  // the map picture; its rectangle's size is the map size
  Ref<SceneObject> Player;
  Ref<RectTransform> SafeArea;
  Ref<RectTransform> DeadArea;
  Ref<RectTransform> PlayerIndicator;
  Ref<Text> TimeText;
  float MapScale = 1;

  // Null when the real size is unset or 0 on either axis.
  std::optional<vec2> WorldPositionToMap(vec2 mapSize, vec3 worldPos) const;
  void Zoom(float zoom);
  void OpenMap();
  // "m:s" of a time in seconds: the total rounded to whole seconds first, no leading zeros.
  static std::string timerText(float seconds);

  void onEnable() override;
  void onFrame() override;

 private:
  vec2 mapSize() const;
};

class Compass : public Component {
  VALKOR_COMPONENT(Compass, Component)

 public:
  Ref<RectTransform> CompassImage;  // its width covers 360 degrees of heading

  void onFrame() override;
};

// The heading of an object in degrees, 0 to 360: its rotation about the vertical axis.
float headingOf(const SceneObject& o);

}  // namespace valkor
