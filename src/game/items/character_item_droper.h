#pragma once
// Drops a player character's whole inventory into the world when it dies: one backpack holding the
// item-list text, or each stack as its own world item.

#include <string>

#include "game/character/character_system.h"

namespace valkor {

class CharacterItemDroper : public NetComponent {
  VALKOR_NET_COMPONENT(CharacterItemDroper, NetComponent)

 public:
  // The most items one stack of a dropped text may hold, and the most stacks it may list.
  static constexpr int kMaxStackCount = 10000;
  static constexpr size_t kMaxStacks = 64;

  bool DropSplit = false;
  Ref<SceneObject> Backpack;  // template of the backpack world item
  Ref<CharacterSystem> character;

  static void describeNet(NetOps<CharacterItemDroper>& n);

  // Acts on the copy the local player owns: the inventory's text goes to the server.
  void DropItem();
  // Server: only for a dead character, once per death, and only a well-formed text of known ids.
  void CmdDropItem(std::string text);

  void onCreate() override;
  void onFrame() override;

 private:
  bool droppedThisDeath_ = false;
};

// Whether a text from a client may be dropped: at least four parts, id, num and numtag lists of
// equal length, at most kMaxStacks stacks of known ids, each count 1..kMaxStackCount.
bool acceptableDropText(World& w, const std::string& text);

}  // namespace valkor
