#pragma once
// The target registry: per-tag lists of characters that bots and supply crates look up, refreshed
// a few times a second for the tags asked for since the last refresh.

#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor {

struct TargetCollector {
  std::vector<Ref<SceneObject>> Targets;
  bool IsActive = false;
};

class AIManager : public Component {
  VALKOR_COMPONENT(AIManager, Component)

 public:
  std::map<std::string, TargetCollector> TargetList;
  int TargetTypeCount = 0;
  float UpdateInterval = 0.1f;  // 0 or less counts as 0.1
  float timeTmp = 0;
  std::string PlayerTag = "Player";

  // The list of a tag, marked wanted for the next refresh; the first request of a tag creates and
  // fills its list and answers null.
  TargetCollector* FindTargetTag(const std::string& tag);
  void Clear();

  void onFrame() override;

 private:
  void refill(const std::string& tag, TargetCollector& list);
  std::vector<SceneObject*> found_;  // kept between refreshes, so that a refresh allocates nothing
};

}  // namespace valkor
