#pragma once
// A pickup that opens a web address: when a character picks it up, `Link` is opened (a recorded
// platform call, http and https only) before the pickup goes on as for any item. Until the item
// definitions exist it receives the "Pickup" message itself.

#include <string>

#include "engine/engine.h"

namespace valkor {

class LinkActive : public Component {
  VALKOR_COMPONENT(LinkActive, Component)

 public:
  std::string Link;

  void Pickup();
  static void describe(Ops<LinkActive>& ops);
};

}  // namespace valkor
