/*
 * Registers the first label as the instance, then redraws the stored coin balance on every enable
 * or Init call.
 */
#include "game/frontend/cions.h"

#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

void Cions::onCreate() {
  SingleInstance<Cions>::claim(*this);
  if (!text) text = getComponent<Text>();
}

void Cions::onEnable() { Init(); }

void Cions::Init() {
  if (Text* t = text.get()) t->setText(std::to_string(pref::coins(*platform(world()).prefs)));
}

}  // namespace valkor
