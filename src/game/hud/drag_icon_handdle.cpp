/*
 * Registers the icon for the drag sources and tests its owner through the hierarchy, so closing a
 * parent hides it too.
 */
#include "game/hud/drag_icon_handdle.h"

#include "game/character/mouse_lock.h"
#include "game/core/single_instance.h"

namespace valkor {

void DragIconHanddle::onCreate() { SingleInstance<DragIconHanddle>::claim(*this); }

void DragIconHanddle::onLateFrame() {
  SceneObject* owner = Owner.get();
  if (MouseLock::of(world()).MouseLocked || !owner || !owner->activeInHierarchy()) object().setActive(false);
}

}  // namespace valkor
