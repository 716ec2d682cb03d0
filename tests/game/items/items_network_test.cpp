// Items across peers: world items and their stacks on a joined client, pickups reaching the
// owner's copy, the equipment text reaching the other copies, its push by proximity, and the
// server's checks of forged item commands.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/character/human_character.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/character_item_droper.h"
#include "game/items/item_data.h"
#include "game/items/item_sticker.h"
#include "game/netgame/game_network.h"
#include "game/netgame/player_connector.h"
#include "game/weapons/fps_item_equipment.h"
#include "game/world/item_backpack.h"
#include "support/item_fixture.h"

namespace valkor {
// Runs a host and a joined client in one process and checks what crosses between them. A two-peer
// test finds the copies of one character on both sides, acts inside the WorldScope of the acting
// side, steps both worlds so that the messages arrive, and reads the other side. The stacks live
// with the owner, while the server spawns the world items and passes on the equipment text that
// the other copies show. The tests of byte streams and of the push by proximity need no client and
// use a plain match.
struct TwoPeers {
  // Declared first so that it outlives the worlds, whose teardown may still print.
  std::vector<std::string> clientLines;
  // The client is built from the host, so the host comes first; members are destroyed in reverse
  // order, which takes the client down before it.
  test::ItemMatch host;
  test::JoinedClient client{host, test::itemContent()};
  TwoPeers() {
    // The callback keeps this, so the object has to stay where it was built. A line is stored as
    // the kind, a space and the text, the form clientCount compares.
    Timeline::of(client.world()).subscribe([this](std::string_view kind, std::string_view text) {
      clientLines.push_back(std::string(kind) + " " + std::string(text));
    });
    // The join gets these steps before the spawn is asked for; the second run brings the character
    // to both sides.
    client.stepBoth(20);
    // A joined client asks for its character itself.
    client.requestSpawn();
    client.stepBoth(20);
  }
  int clientCount(const std::string& line) const { return static_cast<int>(std::count(clientLines.begin(), clientLines.end(), line)); }
  // The client's own character: its copy on each side.
  CharacterInventory* remoteOnHost() {
    for (CharacterInventory* i : host.world().findObjectsOfType<CharacterInventory>())
      if (NetConnection* c = i->connectionToClient(); c && !c->isLocal) return i;
    return nullptr;
  }
  CharacterInventory* mineOnClient() {
    for (CharacterInventory* i : client.world().findObjectsOfType<CharacterInventory>())
      if (i->character && i->character->computeIsMine()) return i;
    return nullptr;
  }
  // The two worlds hold separate objects, so a copy is matched by netId, which both sides share.
  // Null means the client has no copy; onHost itself must have an identity.
  template <class T>
  T* copyOnClient(const T* onHost) {
    uint32_t id = onHost->identity()->netId;
    for (T* t : client.world().template findObjectsOfType<T>())
      if (t->identity() && t->identity()->netId == id) return t;
    return nullptr;
  }
};
namespace {

TEST(ItemsNetwork, TheStreamsOfAWorldItemAndAnInventory) {
  test::ItemMatch m;
  WorldScope s(m.world());
  SceneObject* o = Valkor::of(m.world()).gameNetwork->RequestSpawnItem(m.item("ammo"), 5, 30, {}, quat::identity());
  auto* d = o->getComponent<ItemData>();
  NetWriter full;
  d->writeFull(full);
  EXPECT_EQ(full.data(), (std::vector<uint8_t>{0x1E, 0x05})) << "Quantity 30, NumTag 5, packed";
  // With the bits cleared first, the delta below carries NumTag alone.
  d->clearDirtyBits();
  d->NumTag = -1;
  NetWriter delta;
  d->writeDelta(delta);
  // 0x02 is the mask with the second field's bit set. -1 goes out as an unsigned 32-bit value in
  // groups of seven bits: four bytes of 0xFF give 28 bits and 0x0F holds the last four.
  EXPECT_EQ(delta.data(), (std::vector<uint8_t>{0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));

  CharacterInventory* inv = m.inventory();
  inv->clearDirtyBits();
  // Called directly, so the handler runs here and stores the text without a network trip.
  inv->CmdUpdateOtherInventory("4,-1,");
  inv->UpdateCount = 3;
  NetWriter invFull, invDelta;
  inv->writeFull(invFull);
  inv->writeDelta(invDelta);
  // The text is led by its length, 5 for "4,-1,", and followed by the UpdateCount of 3.
  EXPECT_EQ(invFull.data(), (std::vector<uint8_t>{0x05, '4', ',', '-', '1', ',', 0x03}));
  // Both fields changed, so the same bytes follow a mask of 0x03.
  EXPECT_EQ(invDelta.data(), (std::vector<uint8_t>{0x03, 0x05, '4', ',', '-', '1', ',', 0x03}));
}

TEST(ItemsNetwork, AWorldItemReachesTheClientWithItsStackAndIsPickedUpIntoTheOwnersCopy) {
  TwoPeers p;
  CharacterInventory* onHost = p.remoteOnHost();
  CharacterInventory* mine = p.mineOnClient();
  ASSERT_NE(onHost, nullptr);
  ASSERT_NE(mine, nullptr);
  SceneObject* o;
  {
    WorldScope s(p.host.world());
    // Spawned where the host's copy of the character stands, so that it is within reach of the
    // pickup.
    o = Valkor::of(p.host.world()).gameNetwork->RequestSpawnItem(p.host.item("ammo"), 5, 30,
                                                                 onHost->transform().position(), quat::identity());
  }
  p.client.stepBoth(10);
  ItemData* copy = p.copyOnClient(o->getComponent<ItemData>());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->NumTag.get(), 5);
  EXPECT_EQ(copy->Quantity.get(), 30);
  EXPECT_EQ(p.clientCount("item ammo spawned"), 1);
  {
    WorldScope s(p.client.world());
    // The request starts on the client, the host's world loses the item, and the stack arrives in
    // the client's inventory.
    mine->requestPickup();
  }
  p.client.stepBoth(10);
  ASSERT_EQ(mine->Items.size(), 1u);
  EXPECT_EQ(mine->Items[0]->Num, 30);
  EXPECT_EQ(mine->Items[0]->NumTag, 5);
  EXPECT_TRUE(onHost->Items.empty()) << "the stacks live on the owner's copy";
  EXPECT_EQ(p.clientCount("pickup \"player\" ammo x30"), 1);
  EXPECT_EQ(p.clientCount("item ammo removed"), 1);
  EXPECT_EQ(p.host.linesOf("pickup").size(), 1u) << "the host sees every pickup";
  EXPECT_EQ(p.host.worldItems("ammo"), 0);

  // And its drop: the client's own line, the host's spawn at the server's copy of the character.
  {
    WorldScope s(p.client.world());
    // Ten of the 30 leave the owner's stack, so 20 remain there while the host spawns the dropped
    // ones.
    mine->DropItem(p.host.item("ammo"), 10, 5);
  }
  p.client.stepBoth(10);
  EXPECT_EQ(p.clientCount("drop \"player\" ammo x10"), 1);
  EXPECT_EQ(p.host.worldItems("ammo"), 1);
  EXPECT_EQ(mine->GetItemNum(p.host.item("ammo")), 20);
}

TEST(ItemsNetwork, TheEquipmentTextDressesTheOtherCopiesOfABot) {
  TwoPeers p;
  CharacterInventory* bot = p.host.addBot({4, 0, 4}, "Dressed");
  p.client.stepBoth(5);
  {
    WorldScope s(p.host.world());
    bot->AddItemByItemData(p.host.item("helmet"), 1, -1, -1);
    bot->AddItemByItemData(p.host.item("ak"), 1, 30, -1);
    // Sends the text by an explicit call, so the test does not depend on the push by proximity.
    bot->UpdateInventoryToAll();
  }
  p.client.stepBoth(10);
  CharacterInventory* copy = p.copyOnClient(bot);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->StickerTextData.get(), bot->GenStickerTextData());
  EXPECT_TRUE(copy->IsReady);
  // The copy receives the text and not the stacks, so it shows the gear with an empty list.
  EXPECT_TRUE(copy->Items.empty());
  EXPECT_EQ(copy->GenStickerTextData(), bot->GenStickerTextData()) << "every copy shows the same gear";
  ASSERT_NE(bot->FPSEquipment.get(), nullptr) << "the server's own copy keeps the rifle in its hands";

  // More entries than points, and garbage, are ignored.
  {
    WorldScope s(p.host.world());
    // Fourteen entries meet ten points. The seventh is -1, which takes the helmet off, and the
    // empty third leaves its point as bare as it was.
    bot->CmdUpdateOtherInventory("x,4,,-1,99,-1,-1,-1,-1,-1,-1,-1,4,4,");
  }
  p.client.stepBoth(10);
  // "x" and "" keep the held rifle, 4 hangs a helmet on the first rifle point, 99 names nothing,
  // every -1 clears its point and the entries past the last point are left.
  EXPECT_EQ(copy->GenStickerTextData(), "2,4,-1,-1,-1,-1,-1,-1,-1,-1,");
}

TEST(ItemsNetwork, TheOwnerPushesItsEquipmentOnlyWithCompanyNearby) {
  test::ItemMatch m;
  WorldScope s(m.world());
  CharacterInventory* inv = m.inventory();
  // Lets the inventory become ready, so that the text read next is a settled starting point.
  m.stepSeconds(1);
  ASSERT_TRUE(inv->IsReady);
  std::string before = inv->StickerTextData;
  // The helmet makes the real gear differ from the text last sent, so a push would show in
  // StickerTextData.
  inv->AddItemByItemData(m.item("helmet"), 1, -1, -1);
  m.stepSeconds(3);
  EXPECT_FALSE(m.player()->isSeeAround);
  EXPECT_EQ(inv->StickerTextData.get(), before) << "nobody near: nothing pushed";
  // A distance of 30 does not count as near, so the text stays old; the same bot moved to 3 sets
  // off the push.
  CharacterInventory* far = m.addBot(m.player()->transform().position() + vec3{30, 0, 0}, "Far");
  m.stepSeconds(3);
  EXPECT_EQ(inv->StickerTextData.get(), before);
  far->transform().setPosition(m.player()->transform().position() + vec3{3, 0, 0});
  m.stepSeconds(3);
  EXPECT_TRUE(m.player()->isSeeAround);
  EXPECT_EQ(inv->StickerTextData.get(), inv->GenStickerTextData());
  // LateUpdateCount has caught up with UpdateCount, so the change counts as sent.
  EXPECT_EQ(inv->LateUpdateCount, inv->UpdateCount.get());
}

TEST(ItemsNetwork, ForgedItemCommandsAreRefusedAndChangeNothing) {
  TwoPeers p;
  CharacterInventory* onHost = p.remoteOnHost();
  CharacterInventory* mine = p.mineOnClient();
  CharacterInventory* bot = p.host.addBot({6, 0, 6}, "Victim");
  p.client.stepBoth(5);
  CharacterInventory* botCopy = p.copyOnClient(bot);
  ASSERT_TRUE(onHost && mine && botCopy);
  auto* droper = mine->getComponent<CharacterItemDroper>();
  ASSERT_NE(droper, nullptr);
  std::string ak = p.host.item("ak")->ItemID;
  std::string ammo = p.host.item("ammo")->ItemID;
  const float nan = std::nanf("");
  // send is stored and run later, because it has to be called inside the client's scope that the
  // loop opens.
  struct Row {
    const char* what;
    std::function<void()> send;
  };
  // Runs while the client's scope is open, so it opens one for the host. HP is set on the server's
  // copy, which is the one the command is checked against.
  auto killOnHost = [&] {
    WorldScope s(p.host.world());
    onHost->character->HP = 0;
  };
  // The order matters. The row sent while alive needs a living character; the next one kills it,
  // so the later drops are refused for their own text. The plain list parser would read the uneven
  // row, giving the ammo a num of 0, so that refusal is the command's own.
  const Row rows[] = {
      {"CmdDropitem not from the owner",
       [&] {
         botCopy->identity()->hasAuthority = true;  // what a forging client claims
         botCopy->command(&CharacterInventory::CmdDropitem, ak, 30, 1, vec3{}, quat::identity());
         // Taken back at once, so that the later rows start from the real ownership.
         botCopy->identity()->hasAuthority = false;
       }},
      {"CmdDropitem of none", [&] { mine->command(&CharacterInventory::CmdDropitem, ak, 30, 0, vec3{}, quat::identity()); }},
      {"CmdDropitem at a non-finite place",
       [&] { mine->command(&CharacterInventory::CmdDropitem, ak, 30, 1, vec3{nan, 0, 0}, quat::identity()); }},
      {"CmdDropitem with a non-finite rotation",
       [&] { mine->command(&CharacterInventory::CmdDropitem, ak, 30, 1, vec3{}, quat{0, nan, 0, 1}); }},
      {"CmdDropItem while alive", [&] { droper->command(&CharacterItemDroper::CmdDropItem, ak + ",|1,|30,|-1,"); }},
      {"CmdDropItem of an unknown id",
       [&] {
         killOnHost();
         droper->command(&CharacterItemDroper::CmdDropItem, std::string("VK99,|1,|30,|-1,"));
       }},
      {"CmdDropItem with uneven lists", [&] { droper->command(&CharacterItemDroper::CmdDropItem, ak + "," + ammo + ",|1,|30,-1,|-1,-1,"); }},
      {"CmdDropItem above the cap", [&] { droper->command(&CharacterItemDroper::CmdDropItem, ammo + ",|10001,|-1,|-1,"); }},
      {"CmdUpdateOtherInventory not from the owner",
       [&] {
         botCopy->identity()->hasAuthority = true;
         botCopy->command(&CharacterInventory::CmdUpdateOtherInventory, std::string("2,2,2,"));
         botCopy->identity()->hasAuthority = false;
       }},
  };
  // Counts the world items that are spawned on the network, leaving out those with netId 0, and
  // adds both equipment texts, so one string comparison shows a change in any of them.
  auto snapshot = [&] {
    int items = 0;
    for (ItemData* d : p.host.world().findObjectsOfType<ItemData>())
      if (d->identity()->netId != 0) ++items;
    return std::to_string(items) + "|" + onHost->StickerTextData.get() + "|" + bot->StickerTextData.get();
  };
  uint64_t unauthorized = NetworkManager::of(p.host.world()).stats().droppedUnauthorized;
  for (const Row& r : rows) {
    std::string before = snapshot();
    {
      WorldScope s(p.client.world());
      r.send();
    }
    // The command needs these steps to reach the host; comparing sooner would pass even if it had
    // been accepted.
    p.client.stepBoth(5);
    EXPECT_EQ(snapshot(), before) << r.what;
  }
  EXPECT_EQ(NetworkManager::of(p.host.world()).stats().droppedUnauthorized, unauthorized + 2)
      << "the two calls on an object the client does not own";
  // A text over the cap is cut where the server's reader would refuse it.
  {
    WorldScope s(p.client.world());
    // 300 characters are sent, and the host's copy ends up with exactly kStickerTextCap of them.
    mine->command(&CharacterInventory::CmdUpdateOtherInventory, std::string(300, '1'));
  }
  p.client.stepBoth(5);
  EXPECT_EQ(onHost->StickerTextData->size(), CharacterInventory::kStickerTextCap);
  // The dead character's real drop is taken once.
  std::string before = snapshot();
  // The same drop is sent twice, yet one backpack appears. Its success also shows that the refused
  // rows did not use up the drop.
  for (int i = 0; i < 2; ++i) {
    {
      WorldScope s(p.client.world());
      droper->command(&CharacterItemDroper::CmdDropItem, ak + "," + ammo + ",|1,60,|30,-1,|-1,-1,");
    }
    p.client.stepBoth(5);
  }
  EXPECT_EQ(p.host.worldItems("backpack-drop"), 1);
  EXPECT_NE(snapshot(), before);
}

}  // namespace
}  // namespace valkor
