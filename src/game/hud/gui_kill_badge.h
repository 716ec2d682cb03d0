#pragma once
// The scrolling kill list every client shows for every kill: one row per kill, placed one below
// the other, each living LifeTime seconds; past ShowLimit rows the oldest expires at the next frame.

#include <string>
#include <vector>

#include "engine/random.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/core/single_instance.h"

namespace valkor {

class GUIKillBadge : public Component {
  VALKOR_COMPONENT(GUIKillBadge, Component)

 public:
  Ref<Text> KillText;
  float timeTemp = 0;
};

class GUIKillBadgeManager : public Component {
  VALKOR_COMPONENT(GUIKillBadgeManager, Component)

 public:
  Ref<SceneObject> killBadge;  // the row template
  float LifeTime = 5;
  int ShowLimit = 4;
  float rowHeight = 30;
  std::vector<Ref<GUIKillBadge>> badgeList;

  static GUIKillBadgeManager* Instance(World& w) { return SingleInstance<GUIKillBadgeManager>::of(w); }

  // The names come escaped for rich text from the caller; the kill type is the game's own.
  void PushKillText(const std::string& killer, const std::string& victim, const std::string& killtype);
  // A freshly generated name for a character that is no human player: drawn from the list's own
  // generator, so what the kill list shows never changes the match.
  std::string randomName();

  void onCreate() override;
  void onFrame() override;

 private:
  Random names_;
};

// One player's row of the scoreboard.
class GUIScoreBar : public Component {
  VALKOR_COMPONENT(GUIScoreBar, Component)

 public:
  Ref<Text> Name, Kills, Deads;
  int Player = -1;  // the row's player id in the match's player list

  void onStart() override;
  void onFrame() override;
};

// One team's header of the scoreboard.
class GUITeamBar : public Component {
  VALKOR_COMPONENT(GUITeamBar, Component)

 public:
  Ref<Text> TeamName;
};

}  // namespace valkor
