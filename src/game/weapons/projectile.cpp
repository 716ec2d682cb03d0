/*
 * Counts down on the server and leaves the payload from onDestroy instead of from the timer, so
 * that server and clients share one path. OnDead sets wentOff_ before it asks for the destruction;
 * a client's timer never gets that far, so onDestroy infers the same from the network's spawned
 * objects.
 */
#include "game/weapons/projectile.h"

#include "engine/physics.h"

namespace valkor {

void Projectile::describeNet(NetOps<Projectile>& n) { n.sync(VALKOR_SYNCED(Projectile, launchVelocity), 2); }

void Projectile::onStartClient() {
  if (isServer()) return;
  if (auto* body = getComponent<Rigidbody>()) body->velocity = launchVelocity.get();
}

void Projectile::onStart() {
  timeTemp = world().time().time;
  netId_ = netId();
}

void Projectile::onFrame() {
  // Asked again until it is set, because onDestroy needs the id for its lookup.
  if (netId_ == 0) netId_ = netId();
  if (wentOff_ || !isServer()) return;
  if (world().time().time >= timeTemp + Duration) OnDead();
}

void Projectile::OnDead() {
  if (wentOff_) return;
  wentOff_ = true;
  world().destroy(&object());
}

void Projectile::PositionUpdate(vec3 position, quat rotation, int id) {
  OwnerID = id;
  transform().setPosition(position);
  transform().setRotation(rotation);
}

void Projectile::onDestroy() {
  if (isQuitting) return;
  bool goes = wentOff_;
  if (!goes && !isServer()) {
    NetworkManager* n = net();
    // Still connected, but the id is no longer spawned: the server removed it. An id of 0 proves
    // nothing and leaves no payload.
    goes = n && n->connected() && netId_ != 0 && !n->spawnedObject(netId_);
  }
  if (goes) leavePayload();
}

void Projectile::leavePayload() {
  if (!Spawn) return;
  SceneObject* o = world().instantiate(*Spawn, transform().position(), transform().rotation());
  if (auto* carrier = o->getComponent<DamageBase>()) {
    carrier->OwnerID = OwnerID.get();
    carrier->OwnerTeam = OwnerTeam.get();
    carrier->ownerObject = ownerObject;
  }
}

}  // namespace valkor
