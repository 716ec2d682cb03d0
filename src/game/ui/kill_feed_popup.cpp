/*
 * Shows one kill at a time: a new kill overwrites the texts and restarts the countdown that the
 * frame step checks.
 */
#include "game/ui/kill_feed_popup.h"

#include "game/core/timeline.h"

namespace valkor {

void KillFeedPopup::Kill(const std::string& victim, const std::string& killer, int killcount,
                         const std::string& killtype) {
  std::string detail = killer + " " + killtype + " " + victim;
  if (KillCount) KillCount->setText("Kill " + std::to_string(killcount));
  if (KillDetail) KillDetail->setText(detail);
  timeTmp = static_cast<float>(world().time().time);
  if (Frame) Frame->setActive(true);
  timeline(world(), "feed", quote(detail));
}

void KillFeedPopup::onFrame() {
  // With Duration 3, a kill at 10 s hides at 13 s; another at 12 s moves that to 15 s.
  if (Frame && Frame->activeSelf() && world().time().time >= timeTmp + Duration) Frame->setActive(false);
}

}  // namespace valkor
