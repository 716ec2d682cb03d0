/*
 * Keeps the objects found for each tag between searches of the scene. FindTargetTag hands out a
 * kept list and marks it, and onFrame refills the marked lists and takes the marks off again. A
 * tag that is no longer asked for therefore costs no more searches, but its list grows old.
 */
#include "game/bots/ai_manager.h"

#include "game/core/valkor.h"
#include "game/core/game_manager.h"
#include "game/core/mode_rules.h"
#include "game/character/damage_manager.h"

namespace valkor {

TargetCollector* AIManager::FindTargetTag(const std::string& tag) {
  auto it = TargetList.find(tag);
  if (it != TargetList.end()) {
    it->second.IsActive = true;
    return &it->second;
  }
  // The new entry is not marked, so onFrame skips it until the tag is asked for again.
  refill(tag, TargetList[tag]);
  return nullptr;
}

void AIManager::Clear() {
  for (auto& [tag, list] : TargetList) list.Targets.clear();
  TargetList.clear();
}

void AIManager::refill(const std::string& tag, TargetCollector& list) {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  if (!gm) return;
  // Leaving before the clear keeps the earlier targets.
  if (!ModeRules::of(gm->modelstate)) return;
  bool rozi = ModeRules::onlyPlayersAreTargets(gm->modelstate);
  list.Targets.clear();
  world().findObjectsWithTag(tag, found_);
  for (SceneObject* o : found_) {
    if (rozi) {
      auto* dm = o->getComponent<DamageManager>();
      if (!dm || dm->HPmax != 100) continue;
    }
    list.Targets.push_back(o);
  }
}

void AIManager::onFrame() {
  float now = static_cast<float>(world().time().time);
  float interval = UpdateInterval > 0 ? UpdateInterval : 0.1f;
  if (now - timeTmp <= interval) return;
  int n = 0;
  for (auto& [tag, list] : TargetList)
    if (list.IsActive) {
      refill(tag, list);
      list.IsActive = false;
      ++n;
    }
  TargetTypeCount = n;
  timeTmp = now;
}

}  // namespace valkor
