/*
 * Registers the owner's id and team as synced fields, numbered 0 and 1.
 */
#include "game/weapons/damage_base.h"

namespace valkor {

void DamageBase::describeNet(NetOps<DamageBase>& n) {
  n.sync(VALKOR_SYNCED(DamageBase, OwnerID), 0);
  n.sync(VALKOR_SYNCED(DamageBase, OwnerTeam), 1);
}

}  // namespace valkor
