#pragma once
// The HUD's drag icon (its object is "ImageDrag"): the picture that follows the pointer while an
// equipped item is dragged. The first one created is the instance the drag sources take. After
// every frame's updates it switches itself off while the pointer is locked, or when the object
// that started the drag is missing or switched off.

#include "engine/engine.h"

namespace valkor {

class DragIconHanddle : public Component {
  VALKOR_COMPONENT(DragIconHanddle, Component)

 public:
  Ref<SceneObject> Owner;  // the slot that started the drag
  int Type = 0;            // 0: a drag from an equipped slot

  void onCreate() override;
  void onLateFrame() override;
};

}  // namespace valkor
