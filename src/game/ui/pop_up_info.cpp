#include "game/ui/pop_up_info.h"

#include "engine/world.h"

namespace valkor {

void PopUpInfo::onStart() {
  if (!popup) popup = world().findObjectOfType<Popup>();
}

void PopUpInfo::Ok() { finish(true); }
void PopUpInfo::Close() { finish(false); }

void PopUpInfo::finish(bool confirm) {
  Popup* p = popup.get();
  if (!p) return;
  // Taken out first: a callback may open the popup again with new ones.
  auto ok = std::move(p->callBack1Tmp);
  auto cancel = std::move(p->callBack2Tmp);
  p->callBack1Tmp = nullptr;
  p->callBack2Tmp = nullptr;
  p->object().setActive(false);
  if (confirm && ok) ok();
  if (!confirm && cancel) cancel();
}

}  // namespace valkor
