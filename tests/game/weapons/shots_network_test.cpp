// Shots across peers: every copy casts the same rays from the same seed, only relevant clients
// hear of a shot, and the server refuses or drops forged shots without changing anything.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "game/character/human_character.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"
#include "game/session/session.h"
#include "net/enet_transport.h"
#include "game/weapons/fps_ray_active.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "support/item_fixture.h"

namespace valkor {
namespace {

// Runs a host match and a joined client in one process, and tests move both with client.stepBoth.
// The client is built from the host, so host must stay declared first. Both character pointers are
// taken once, after 20 frames to join and 30 more after the spawn request, and are raw.
struct Duel {
  test::ItemMatch host;
  test::JoinedClient client{host, test::itemContent()};
  CharacterSystem* onHost = nullptr;  // the client's character, the server's copy
  CharacterSystem* mine = nullptr;    // the client's character, its own copy
  Duel() {
    client.stepBoth(20);
    client.requestSpawn();
    client.stepBoth(30);
    onHost = client.mineOnHost();
    mine = client.mine();
    EXPECT_TRUE(onHost && mine);
  }
  // Objects of the two worlds have different addresses, so the counterpart is found by its net id.
  // The argument must have an identity; the result is null while the client has no copy.
  template <class T>
  T* copyOnClient(const T* onHostSide) {
    uint32_t id = onHostSide->identity()->netId;
    for (T* t : client.world().template findObjectsOfType<T>())
      if (t->identity() && t->identity()->netId == id) return t;
    return nullptr;
  }
  int index(const std::string& key) { return host.item(key)->ItemIndex; }
  // Makes item `key` a spread shot of `pellets` on both peers.
  void pellets(const std::string& key, int pellets, int spread) {
    // Each world has its own item manager, so both weapons must be changed for the two casts to
    // agree. The fields are bytes: an argument above 255 would wrap.
    for (World* w : {&host.world(), &client.world()}) {
      auto* fps = Valkor::of(*w).itemManager->GetFPSitem(index(key))->as<FPSWeaponEquipment>();
      fps->BulletNum = static_cast<uint8_t>(pellets);
      fps->Spread = static_cast<uint8_t>(spread);
    }
  }
  // Fires from the client's copy inside the client's world, so a hit on the host proves that the
  // shot crossed the network. The seed is narrowed to a byte.
  void shoot(vec3 origin, vec3 direction, int item, int seed) {
    WorldScope s(client.world());
    mine->DoDamageByItemIndex(origin, direction, item, static_cast<uint8_t>(seed));
  }
  // Read from the server's copy, so that ordinary shots start from the position the server itself
  // holds.
  vec3 eye() const { return onHost->positionSync.get() + vec3{0, 1.6f, 0}; }
};

TEST(Shots, EveryCopyCastsTheSameRaysFromOneSeed) {
  Duel d;
  d.pellets("ak", 6, 60);
  d.shoot(d.eye(), {0.3f, 0, 1}, d.index("ak"), 77);
  d.client.stepBoth(5);
  FPSRayActive* hostRay = d.onHost->hitScan.get();
  FPSRayActive* clientRay = d.mine->hitScan.get();
  // Stops the test here if either copy has no hit-scan, since both are dereferenced below.
  ASSERT_TRUE(hostRay && clientRay);
  ASSERT_EQ(hostRay->lastRayDirections().size(), 6u);
  EXPECT_EQ(hostRay->lastRayDirections(), clientRay->lastRayDirections());
  // Equal copies could still be equally wrong, so the rays are also computed directly from the
  // same direction, pellets, spread and seed. The direction is deliberately passed unnormalised in
  // both places.
  std::vector<vec3> expected;
  FPSRayActive::rayDirections({0.3f, 0, 1}, 6, 60, 77, expected);
  EXPECT_EQ(hostRay->lastRayDirections(), expected);
}

TEST(Shots, ForgedShotsAreRefusedOrDroppedAndChangeNothing) {
  Duel d;
  d.host.startBattle();
  d.client.stepBoth(30);
  vec3 at = d.onHost->positionSync.get();
  // Six units straight ahead along +z, in the path of the shots below that are aimed at {0, 0, 1}.
  CharacterSystem* victim = d.host.addCharacter(at + vec3{0, 0, 6}, 150, "Victim");
  d.client.stepBoth(10);
  d.onHost->Team = 0;
  const float nan = std::nanf("");
  int ak = d.index("ak");
  NetworkManager& net = NetworkManager::of(d.host.world());
  struct Row {
    const char* what;
    std::function<void()> send;
    // True when the drop must also raise the malformed counter; false when the shot is dropped
    // uncounted.
    bool violation;
  };
  // The last row starts 40 units ahead and fires back along -z. The victim stands at 6, so an
  // accepted shot would meet it after 34 units; unchanged health therefore means a drop and not a
  // miss.
  const Row rows[] = {
      {"an item that is no weapon", [&] { d.shoot(d.eye(), {0, 0, 1}, d.index("bandage"), 1); }, true},
      {"an item index out of range", [&] { d.shoot(d.eye(), {0, 0, 1}, 999, 1); }, true},
      {"a non-finite direction", [&] { d.shoot(d.eye(), {nan, 0, 1}, ak, 1); }, true},
      {"a non-finite origin", [&] { d.shoot({0, nan, 0}, {0, 0, 1}, ak, 1); }, true},
      {"an origin far from the last position", [&] { d.shoot(d.eye() + vec3{0, 0, 40}, {0, 0, -1}, ak, 1); }, false},
  };
  // Health and counter are read afresh for each row, so one failing row does not spoil the next.
  for (const Row& r : rows) {
    uint8_t hp = victim->HP;
    uint64_t malformed = net.stats().droppedMalformed;
    r.send();
    d.client.stepBoth(5);
    EXPECT_EQ(victim->HP.get(), hp) << r.what;
    EXPECT_EQ(net.stats().droppedMalformed, malformed + (r.violation ? 1 : 0)) << r.what;
  }

  // A true shot hurts; a burst beyond the allowance is cut to it, uncounted.
  uint8_t hp = victim->HP;
  // Shows that the same aim does hit, which gives the unchanged health above its meaning. Seed 0
  // keeps the ray straight.
  d.shoot(d.eye(), {0, 0, 1}, ak, 0);
  d.client.stepBoth(5);
  EXPECT_LT(victim->HP.get(), hp) << "the control shot";
  // These frames let the shooter's allowance refill; without them the control shot would count
  // against the burst.
  d.client.stepBoth(60);
  uint64_t malformed = net.stats().droppedMalformed;
  size_t hitsBefore = d.host.linesOf("hit").size();
  // No frame runs between the eight shots, so they count as one burst: three hit and the other
  // five vanish without touching the malformed counter.
  for (int i = 0; i < 8; ++i) d.shoot(d.eye(), {0, 0, 1}, ak, 0);
  d.client.stepBoth(5);
  EXPECT_EQ(d.host.linesOf("hit").size() - hitsBefore, 3u) << "three shots at once, then one per fire-rate interval";
  EXPECT_EQ(net.stats().droppedMalformed, malformed);

  // A dead shooter's shot is refused.
  {
    WorldScope s(d.host.world());
    d.onHost->HP = 0;
  }
  // The allowance is full again after this wait, so the refusal below can be put down to the death
  // and not to the fire rate.
  d.client.stepBoth(60);
  hp = victim->HP;
  malformed = net.stats().droppedMalformed;
  d.shoot(d.eye(), {0, 0, 1}, ak, 0);
  d.client.stepBoth(5);
  EXPECT_EQ(victim->HP.get(), hp);
  EXPECT_EQ(net.stats().droppedMalformed, malformed + 1);
}

TEST(Shots, AShotReachesOnlyTheClientsToWhichItMatters) {
  Duel d;
  d.client.stepBoth(10);
  // About 566 units from the client's character (400 along both x and z).
  CharacterSystem* far = d.host.addCharacter(d.onHost->positionSync.get() + vec3{400, 0, 400}, 150, "Far");
  d.client.stepBoth(10);
  // The client does have a copy of the far character, so an unsent shot below is a decision about
  // the shot and not about an unknown shooter.
  CharacterSystem* farCopy = d.copyOnClient(far);
  ASSERT_NE(farCopy, nullptr);
  int ak = d.index("ak");
  auto calls = [&] { return NetworkManager::of(d.host.world()).stats().callsSent; };
  WorldScope s(d.host.world());
  // The counter is cumulative and no frame runs between this reading and the next check, so the
  // shot is the one thing that could raise it.
  uint64_t before = calls();
  far->CmddoDamagebyItemIndex(far->transform().position() + vec3{0, 1.6f, 0}, {1, 0, 0}, ak, 3);
  EXPECT_EQ(calls(), before) << "a far bot's shot into the void is not sent";
  CharacterSystem* nearby = d.host.addCharacter(d.onHost->transform().position() + vec3{0, 0, -5}, 150, "Near");
  d.host.stepFrames(1);
  // The shooter is still far away; what moves is the origin, 3 units to the side of the new
  // character and aimed at it with seed 0. The total is compared with the first reading, so the
  // frame before must not have sent calls either.
  far->CmddoDamagebyItemIndex(nearby->transform().position() + vec3{-3, 1.2f, 0}, {1, 0, 0}, ak, 0);
  ASSERT_EQ(far->hitScan->lastHitRoot(), &nearby->object());
  EXPECT_EQ(calls(), before + 1) << "a shot that hits near the client reaches it";
}

// A joined client hears of every kill the host sees, near it or far from it, in the host's order,
// two kills of one frame included.
TEST(Shots, AJoinedClientSeesTheHostsKillsInTheSameOrder) {
  Duel d;
  d.host.startBattle();
  vec3 at = d.onHost->transform().position();
  std::vector<CharacterSystem*> victims;
  // The victims stand 5, 85, 165, 245 and 325 units along x, from beside the client's character to
  // far away from it.
  for (int i = 0; i < 5; ++i)
    victims.push_back(d.host.addCharacter(at + vec3{5.f + 80.f * static_cast<float>(i), 0, 3}, 150, "v" + std::to_string(i)));
  d.client.stepBoth(30);
  std::vector<std::string> seen[2];
  World* worlds[2] = {&d.host.world(), &d.client.world()};
  int subs[2];
  // Each world writes its kills into its own list as killer id, killer name and victim name, so
  // one comparison checks content and order together.
  for (int i = 0; i < 2; ++i)
    subs[i] = Timeline::of(*worlds[i]).subscribe([&out = seen[i]](const TimelineEntry& e) {
      if (auto* k = e.as<events::Kill>()) out.push_back(std::to_string(k->killerId) + " " + k->killer + " " + k->victim);
    });
  int player = d.onHost->NetID.get();
  // 200 damage against 150 health kills with one blow. The call is made in the host's world, so
  // the client can learn of it through the network alone.
  auto kill = [&](size_t i, int attacker) {
    WorldScope s(d.host.world());
    victims[i]->ApplyDamage(200, vec3{0, 0, 1}, attacker, 0);
  };
  kill(3, -1);
  d.client.stepBoth(3);
  kill(0, player);
  d.client.stepBoth(3);
  kill(4, -1);  // two in one frame
  kill(1, player);
  d.client.stepBoth(3);
  kill(2, -1);
  d.client.stepBoth(30);
  // The handlers hold references to seen, which is destroyed before the duel, so they must be
  // removed before the test ends.
  for (int i = 0; i < 2; ++i) Timeline::of(*worlds[i]).unsubscribe(subs[i]);
  // Without the count, two empty lists would pass as equal.
  ASSERT_EQ(seen[0].size(), 5u);
  EXPECT_EQ(seen[1], seen[0]);
}

TEST(Shots, AShotArrivesOverEnetOnLoopback) {
  std::string error;
  // Port 0 lets the system choose a free port. The real address must be read before the listener
  // is moved into the host.
  auto listener = enetListen({"127.0.0.1", 0}, 4, error);
  ASSERT_NE(listener, nullptr) << error;
  Address at = listener->localAddress();
  ContentData content = test::itemContent();
  SessionOptions ho;
  Session host(content, ho);
  SessionOptions co;
  co.name = "client";
  co.seed = 9;
  Session client(content, co);
  World& hw = host.world();
  World& cw = client.world();
  ASSERT_TRUE(host.host(std::move(listener)));
  ASSERT_TRUE(client.join(enetConnect(at, error))) << error;
  // One frame for each session, host first, each in its own world scope. The short sleep gives the
  // sockets real time to deliver, which simulated frames alone do not.
  auto stepBoth = [&] {
    {
      WorldScope s(hw);
      hw.step();
    }
    WorldScope s(cw);
    cw.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  CharacterSystem* shooter = nullptr;
  CharacterSystem* copy = nullptr;
  // Both waiting loops share this one limit of 20 seconds, besides their own frame limits, so a
  // lost connection fails the test instead of hanging it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int f = 0; f < 5000 && !copy && std::chrono::steady_clock::now() < deadline; ++f) {
    stepBoth();
    PlayerManager* pm = Valkor::of(hw).playerManager.get();
    shooter = pm ? pm->PlayingCharacter.get() : nullptr;
    // A net id of 0 means the character is not on the network yet; matching on it could pick an
    // unrelated object.
    if (!shooter || !shooter->identity() || shooter->identity()->netId == 0) continue;
    for (CharacterSystem* c : cw.findObjectsOfType<CharacterSystem>())
      if (c->identity() && c->identity()->netId == shooter->identity()->netId) copy = c;
  }
  ASSERT_NE(copy, nullptr) << "the host's character reached the client";
  int ak = Valkor::of(hw).itemManager->itemByKey("ak")->ItemIndex;
  {
    WorldScope s(hw);
    // Here the host shoots, the opposite direction to the duels above. The aim points slightly
    // upwards.
    shooter->DoDamageByItemIndex(shooter->transform().position() + vec3{0, 1.6f, 0}, {0, 0.2f, 1}, ak, 42);
  }
  for (int f = 0; f < 3000 && std::chrono::steady_clock::now() < deadline; ++f) {
    stepBoth();
    // The client's copy may have no hit-scan at first; recorded rays are the sign that the shot
    // arrived.
    if (copy->hitScan && !copy->hitScan->lastRayDirections().empty()) break;
  }
  ASSERT_TRUE(copy->hitScan && !copy->hitScan->lastRayDirections().empty()) << "the shot arrived";
  EXPECT_EQ(copy->hitScan->lastRayDirections(), shooter->hitScan->lastRayDirections());
}

}  // namespace
}  // namespace valkor
