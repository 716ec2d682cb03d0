/*
 * Keeps the rows of the kill list and fills the players' rows of the scoreboard. A pushed kill
 * goes to the timeline, then becomes a row stamped with the world time at the back of badgeList,
 * which keeps the oldest in front. Each frame drops the expired rows and restacks the rest, while
 * a score bar reads its player's data anew.
 */
#include "game/hud/gui_kill_badge.h"

#include "game/core/create_random_chinese_name.h"
#include "game/core/rich_text.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/match/network_gameplay_manager.h"
#include "game/match/players_manager.h"

namespace valkor {

void GUIKillBadgeManager::onCreate() {
  SingleInstance<GUIKillBadgeManager>::claim(*this);
  // A fixed seed, so the generator starts from the same state on each creation.
  names_.reseed(0x6b696c6cULL);
}

std::string GUIKillBadgeManager::randomName() { return CreateRandomChineseName::GetChinessName(names_); }

void GUIKillBadgeManager::PushKillText(const std::string& killer, const std::string& victim,
                                       const std::string& killtype) {
  std::string text = killer + " <color='#F0C200FF'>" + killtype + "</color> " + victim;
  timeline(world(), "feed", quote(text));
  SceneObject* row = killBadge ? world().instantiate(*killBadge, vec3::zero(), quat::identity(), &object())
                               : world().createObject("killBadge", &object());
  // The steps below add whatever the template lacks, so even a bare object becomes a usable row.
  auto* badge = row->getComponent<GUIKillBadge>();
  if (!badge) badge = row->addComponent<GUIKillBadge>();
  if (!badge->KillText) badge->KillText = row->getComponentInChildren<Text>(true);
  if (!badge->KillText) badge->KillText = row->addComponent<Text>();
  if (!row->getComponent<RectTransform>()) row->addComponent<RectTransform>();
  badge->KillText->setText(text);
  badge->timeTemp = static_cast<float>(world().time().time);
  badgeList.push_back(badge);
  // With a limit of 4, the fifth row zeroes the oldest one's stamp. It is not erased here; onFrame
  // removes it once 0 + LifeTime lies behind the clock. A negative limit turns this off.
  if (ShowLimit >= 0 && badgeList.size() > static_cast<size_t>(ShowLimit) && badgeList.front())
    badgeList.front()->timeTemp = 0;
}

void GUIKillBadgeManager::onFrame() {
  double now = world().time().time;
  std::erase_if(badgeList, [&](const Ref<GUIKillBadge>& b) {
    // Dropping dead references here is what lets the placement loop below use each row unchecked.
    if (!b) return true;
    if (b->timeTemp + LifeTime < now) {
      world().destroy(&b->object());
      return true;
    }
    return false;
  });
  // Recomputed from the top each frame, so rows move up when the oldest goes: with a height of 30
  // they sit at 0, -30, -60.
  float y = 0;
  for (const Ref<GUIKillBadge>& b : badgeList) {
    if (RectTransform* r = b->getComponent<RectTransform>()) r->anchoredPosition.y = y;
    y -= rowHeight;
  }
}

void GUIScoreBar::onStart() {
  // Hidden until onFrame finds a player list, so no placeholder text shows before that.
  for (Ref<Text>* t : {&Name, &Kills, &Deads})
    if (*t) (*t)->setEnabled(false);
}

void GUIScoreBar::onFrame() {
  NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get();
  PlayersManager* list = match ? match->playersManager.get() : nullptr;
  if (!list) return;
  PlayerData p = list->GetPlayerData(Player);
  // The name is escaped so that markup in it is shown as text; the numbers need none of this.
  std::pair<Ref<Text>*, std::string> texts[] = {
      {&Name, escapeRichText(p.Name)}, {&Kills, std::to_string(p.Score)}, {&Deads, std::to_string(p.Dead)}};
  for (auto& [t, value] : texts)
    if (*t) {
      (*t)->setText(value);
      (*t)->setEnabled(true);
    }
}

}  // namespace valkor
