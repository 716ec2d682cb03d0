/*
 * Runs the supply bags, the ammunition panel, the drifting button and the flying offer inside a
 * simulated item match, and checks what they grant, charge, show and hide. Apart from the bag
 * table check, tests build the match first, then add buttons or panels to its world. A rewarded
 * offer follows one path: the plugin is told an advertisement id is ready, a click method runs,
 * sdkCall delivers the answer, and a frame is stepped before results are read. Those results come
 * from the match's logged lines, the stored coin count, the pause holds and the objects' active
 * flags.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/character/human_character.h"
#include "game/core/valkor.h"
#include "game/hud/change_package.h"
#include "game/hud/fly_btn.h"
#include "game/hud/fly_btn_manager.h"
#include "game/hud/get_ad_weapon.h"
#include "game/hud/package_mgr.h"
#include "game/hud/panel_instance_bullet.h"
#include "game/items/item_data.h"
#include "game/ui/dialog_m.h"
#include "game/ui/pause_holds.h"
#include "game/ui/player_hud_canvas.h"
#include "game/world/character_sky_driving.h"
#include "platform/services.h"
#include "support/item_fixture.h"

namespace valkor {
namespace {

// An item match with a carousel, the supply panel body and a bag entry factory whose `items` hold
// eleven definitions: 0 fists, 1 pistol, 2 ak, 3 m4, 4 helmet, 5 ammo, 6 bandage, 7 ammo, 8 ak,
// 9 bandage, 10 ammo.
struct Offers : test::ItemMatch {
  // Both pointers are borrowed from the world, which owns the objects. The constructor fills them,
  // so tests use them without a null check.
  ChangePackage* carousel = nullptr;
  SupplyPanelWidth* panel = nullptr;
  // Frames are stepped first so that components already in the scene can be found through
  // _Instance; creating a second carousel or panel beside an existing one would leave two
  // competing for the same role.
  Offers() {
    stepFrames(5);
    WorldScope s(world());
    // The scene's own carousel and panel body when the content built them.
    carousel = ChangePackage::_Instance(world());
    if (!carousel) carousel = world().createObject("Carousel")->addComponent<ChangePackage>();
    // Offers that came with the scene are dropped, so that what the carousel shows or counts comes
    // from the entries a test adds.
    carousel->packages.clear();
    panel = SupplyPanelWidth::_Instance(world());
    if (!panel) {
      SceneObject* body = world().createObject("SupplyPanel");
      panel = body->addComponent<SupplyPanelWidth>();
      panel->rect = body->addComponent<RectTransform>();
    }
    stepFrames(1);
  }
  // The order matters because bag rows address this list by index. Repeated keys let different
  // rows end in the same kind of item: bag 5 uses 8, 9 and 10 and so yields ak, bandage and ammo,
  // while bag 4 reaches bandage and ammo through 6 and 7.
  std::vector<Ref<ItemData>> bagItems() {
    std::vector<Ref<ItemData>> v;
    for (const char* k : {"fists", "pistol", "ak", "m4", "helmet", "ammo", "bandage", "ammo", "ak", "bandage", "ammo"})
      v.emplace_back(item(k));
    return v;
  }
  // Builds a bag component of the requested class on its own object, with the taken marker and the
  // button as children. The entry is not added to the carousel or the panel; a test that needs
  // that appends it itself.
  template <class T>
  T* entry(int id, std::vector<Ref<ItemData>> items) {
    SceneObject* o = world().createObject("Bag" + std::to_string(id));
    auto* e = o->addComponent<T>();
    e->id = id;
    e->items = std::move(items);
    e->select = world().createObject("Taken", o);
    e->btnSelect = world().createObject("Button", o);
    return e;
  }
  // The keys of the "grant" lines so far.
  std::vector<std::string> granted() {
    // Cuts each line at its first space, so "bandage x5" becomes "bandage". The result has one key
    // per grant, in grant order, and says nothing about quantities.
    std::vector<std::string> keys;
    for (const std::string& l : linesOf("grant")) keys.push_back(l.substr(0, l.find(' ')));
    return keys;
  }
  int coins() { return platform(world()).prefs->getInt("coin"); }
  // The player's character is on the ground after its descent: the landing flag follows it.
  void land() {
    if (auto* sky = player()->getComponent<CharacterSkyDriving>()) sky->isGrounded = true;
    // The carousel's own landing flag is set directly as well, so the tests need not wait for it
    // to notice the character.
    carousel->isRechieveGroud = true;
  }
  // Gives an empty string when there is no dialog or it has no text object, so a missing dialog
  // fails a comparison instead of crashing the test.
  std::string dialog() {
    DialogM* d = DialogM::_Instance(world());
    return d && d->text ? d->text->text() : std::string();
  }
};

// Ids 6 and -1 lie just past either end of the table and must give an empty row with flag 0 and no
// carousel, so callers can pass an unknown id without a range check.
TEST(SupplyBags, TheTableGivesItsElementsInOrderAndNothingOutsideIt) {
  struct Case {
    int id;
    std::vector<int> elements;
    int flag;
    bool carousel;
  };
  for (const Case& c : std::vector<Case>{{0, {0, 1}, 0, false},
                                         {1, {0, 1, 2, 5}, 1, true},
                                         {2, {0, 1, 3, 5}, 2, true},
                                         {3, {0, 1, 4, 5}, 3, true},
                                         {4, {0, 1, 6, 7}, 4, false},
                                         {5, {8, 9, 9, 9, 10, 10, 10}, 0, false},
                                         {6, {}, 0, false},
                                         {-1, {}, 0, false}}) {
    BagRow r = bagRow(c.id);
    EXPECT_EQ(r.elements, c.elements) << c.id;
    EXPECT_EQ(r.flag, c.flag) << c.id;
    EXPECT_EQ(r.carousel, c.carousel) << c.id;
  }
}

// Tests both sides of the price: 999 coins leave the balance untouched and grant nothing, while
// 1000 are spent down to 0. Row 5 is {8, 9, 9, 9, 10, 10, 10}, hence one ak, three bandages and
// three ammo, with a repeated index granted again each time.
TEST(SupplyBags, TheLargeBagCostsExactlyAThousandCoins) {
  Offers m;
  WorldScope s(m.world());
  auto* bag = m.entry<GetADWeapon>(5, m.bagItems());
  ASSERT_TRUE(platform(m.world()).prefs->setInt("coin", 999));
  bag->Select();
  EXPECT_EQ(m.coins(), 999);
  EXPECT_EQ(m.dialog(), "No enough coins");
  EXPECT_TRUE(m.granted().empty());

  ASSERT_TRUE(platform(m.world()).prefs->setInt("coin", 1000));
  bag->Select();
  EXPECT_EQ(m.coins(), 0);
  EXPECT_EQ(m.granted(), (std::vector<std::string>{"ak", "bandage", "bandage", "bandage", "ammo", "ammo", "ammo"}));
  EXPECT_EQ(m.count("coins 1000 -> 0"), 1);
  EXPECT_EQ(m.dialog(), "Weapons have been collected successfully");
}

// Row 4 is {0, 1, 6, 7}, so the third and fourth grant lines are the bandage and the ammo. This
// entry class grants within Select, with no advertisement answer, and row flag 4 sets item4 on the
// carousel.
TEST(SupplyBags, EachGrantGivesTheDefinitionsQuantity) {
  Offers m;
  WorldScope s(m.world());
  auto* bag = m.entry<GetADWeaponRelive>(4, m.bagItems());
  bag->Select();
  std::vector<std::string> lines = m.linesOf("grant");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "bandage x5");
  EXPECT_EQ(lines[3], "ammo x30");
  EXPECT_TRUE(m.carousel->item4);
}

TEST(SupplyBags, ShortOrEmptyItemListsSkipTheMissingSlots) {
  Offers m;
  WorldScope s(m.world());
  // The list has a valid element 0 and an unset element 1. Row 1 asks for 0, 1, 2 and 5, so one
  // grant remains, yet the bag still counts as taken and sets its flag.
  std::vector<Ref<ItemData>> two{Ref<ItemData>(m.item("ak")), Ref<ItemData>()};
  m.entry<GetADWeaponRelive>(1, two)->Select();
  EXPECT_EQ(m.granted(), (std::vector<std::string>{"ak"})) << "element 1 unset, 2 and 5 past the end";
  EXPECT_TRUE(m.carousel->isGetAk);
  m.entry<GetADWeaponRelive>(3, {})->Select();
  m.entry<GetADWeaponRelive>(9, m.bagItems())->Select();
  EXPECT_EQ(m.granted().size(), 1u);
  EXPECT_EQ(m.dialog(), "Weapons have been collected successfully") << "an unknown bag still shows the dialog";
}

// Follows a taken bag through the carousel, its own entry and the panel width. Init must come
// after the packages are filled, since it chooses the offer to show from them.
TEST(SupplyBags, TheAkBagLeavesTheCarouselAndNarrowsThePanel) {
  Offers m;
  WorldScope s(m.world());
  std::vector<GetADWeapon*> bags;
  for (int id : {1, 2, 3}) {
    bags.push_back(m.entry<GetADWeapon>(id, m.bagItems()));
    m.carousel->packages.emplace_back(bags.back());
  }
  m.carousel->Init();
  m.land();
  EXPECT_TRUE(bags[0]->object().activeSelf());
  EXPECT_FALSE(bags[1]->object().activeSelf());
  m.plugin().ready("61");
  bags[0]->Select();
  m.plugin().sdkCall("61");
  m.stepFrames(1);
  EXPECT_TRUE(m.carousel->isGetAk);
  // Three bags were loaded and one was taken, so two stay in rotation.
  EXPECT_EQ(m.carousel->packageContainer.size(), 2u);
  EXPECT_EQ(m.panel->rect->sizeDelta.x, 88);
  EXPECT_FALSE(bags[0]->object().activeSelf()) << "a taken bag disappears";
  EXPECT_TRUE(bags[0]->select->activeSelf());
  m.stepFrames(3);
  EXPECT_LT(m.carousel->waiteTime, ChangePackage::kRotateSeconds) << "rotated at the next physics step";
  // Either remaining bag may be the next one shown, so the check does not depend on which is
  // picked.
  EXPECT_TRUE(bags[1]->object().activeSelf() || bags[2]->object().activeSelf());

  // Takes the second carousel bag through the class that needs no advertisement. The width goes
  // from 88 with one bag taken to -82 with two, a step of 170. Calling Changed twice shows that
  // the width is worked out from the flags and not reduced again on each call; otherwise the
  // second call would give -252.
  m.entry<GetADWeaponRelive>(2, m.bagItems())->Select();
  m.panel->Changed();
  m.panel->Changed();
  EXPECT_EQ(m.panel->rect->sizeDelta.x, -82) << "two bags, whatever the number of refreshes";
}

TEST(SupplyBags, AnEmptyCarouselHidesEveryOfferAndTheBackground) {
  Offers m;
  WorldScope s(m.world());
  auto* bag = m.entry<GetADWeapon>(1, m.bagItems());
  m.carousel->packages.emplace_back(bag);
  m.carousel->bg = m.world().createObject("Background");
  m.carousel->Init();
  m.land();
  EXPECT_TRUE(m.carousel->bg->activeSelf());
  EXPECT_EQ(m.carousel->shown(), bag);
  // Takes the only offer directly, without a grant, which leaves the carousel empty. The three
  // frames that follow give it several chances to log the closing line, and the count below must
  // still be 1.
  m.carousel->GetWeapon(1);
  m.stepFrames(3);
  EXPECT_FALSE(m.carousel->bg->activeSelf());
  EXPECT_FALSE(bag->object().activeSelf());
  EXPECT_EQ(m.carousel->shown(), nullptr);
  EXPECT_EQ(m.count("offer carousel open"), 1);
  EXPECT_EQ(m.count("offer carousel closed"), 1) << "told once, not at every physics step";
}

TEST(SupplyBags, TheAmmunitionRewardClosesThePanelAndPaysOnce) {
  Offers m;
  WorldScope s(m.world());
  auto* bag = m.entry<GetADWeaponBullet>(0, m.bagItems());
  // The test takes the pause hold itself because it never opens the panel. The final check then
  // proves that the reward releases it.
  pauseHold(m.world(), "bullet");
  bag->Select();
  EXPECT_TRUE(m.granted().empty()) << "not ready";
  m.plugin().ready("77");
  bag->Select();
  m.plugin().sdkCall("77");
  m.stepFrames(1);
  // The same answer is delivered a second time. Row 0 gives fists and pistol once; a reward left
  // pending after the first answer would list them twice.
  m.plugin().sdkCall("77");
  m.stepFrames(1);
  EXPECT_EQ(m.granted(), (std::vector<std::string>{"fists", "pistol"}));
  EXPECT_FALSE(PauseHolds::of(m.world()).held("bullet"));
}

TEST(SupplyBags, TheAmmunitionPanelShowsOneOfferAndRevealsItsCloseButtonAfterTwoSeconds) {
  // Each readiness state gets a fresh match, so a ready advertisement or logged lines from the
  // first pass cannot leak into the second.
  for (bool ready : {true, false}) {
    Offers m;
    WorldScope s(m.world());
    // The scene's own ammunition offer stays out of the way.
    if (PlayerHUDCanvas* hud = Valkor::of(m.world()).Hud.get(); hud && hud->bulletPanel) hud->bulletPanel->setActive(false);
    m.stepFrames(1);
    // The log may already hold openings from the scene's own panel, so the final check compares
    // against this starting count.
    int opened = m.count("offer bullet open");
    SceneObject* body = m.world().createObject("AmmoPanel");
    // The body stays inactive until its offers and close button are assigned, because the panel
    // does its opening work when it is activated.
    body->setActive(false);
    auto* panel = body->addComponent<PanelInstanceBullet>();
    for (int i = 0; i < 3; ++i) panel->package.emplace_back(m.world().createObject("Offer", body));
    panel->close.closedBtn = m.world().createObject("Close", body);
    if (ready) m.plugin().ready("123");
    // Six openings of one panel show that the single offer, the hidden button and its timer are
    // set up again on every activation. Calls are cleared first, so the advertisement count
    // belongs to the current opening.
    for (int shown = 0; shown < 6; ++shown) {
      m.plugin().clearCalls();
      body->setActive(true);
      int on = 0;
      for (auto& o : panel->package) on += o->activeSelf();
      EXPECT_EQ(on, 1) << "one offer drawn";
      EXPECT_EQ(panel->close.closedBtn->transform.localScale, vec3::zero());
      m.stepSeconds(1.5);
      EXPECT_EQ(panel->close.closedBtn->transform.localScale, vec3::zero()) << "not before 2 s";
      // The total is now 1.5 + 0.6 = 2.1 seconds, just past the two-second reveal.
      m.stepSeconds(0.6);
      EXPECT_EQ(panel->close.closedBtn->transform.localScale, (vec3{1, 1, 1}));
      std::vector<std::string> ids = m.plugin().sentIds();
      EXPECT_EQ(std::count(ids.begin(), ids.end(), "123"), ready ? 1 : 0) << "the interstitial at the reveal";
      body->setActive(false);
      m.stepFrames(1);
    }
    EXPECT_EQ(m.count("offer bullet open") - opened, 6);
  }
}

TEST(SupplyBags, TheSupplyPanelShowsEveryEntryButTheTakenOnesAndDelaysItsClose) {
  Offers m;
  WorldScope s(m.world());
  SceneObject* body = &m.panel->object();
  // The panel is switched off while its entries are replaced, so that activating it later
  // evaluates the new list. The entries start hidden too, which means a visible one was shown by
  // the panel.
  body->setActive(false);
  m.panel->package.clear();
  std::vector<GetADWeapon*> bags;
  for (int id : {0, 1, 2}) {
    bags.push_back(m.entry<GetADWeapon>(id, m.bagItems()));
    bags.back()->object().setParent(body);
    bags.back()->object().setActive(false);
    m.panel->package.emplace_back(&bags.back()->object());
  }
  m.panel->close.closedBtn = m.world().createObject("Close", body);
  // Marks bag 1 as taken through its carousel flag alone. One flag set also explains the width of
  // 88 checked below.
  m.carousel->isGetAk = true;
  body->setActive(true);
  EXPECT_TRUE(bags[0]->object().activeSelf());
  EXPECT_FALSE(bags[1]->object().activeSelf()) << "the AK bag was taken";
  EXPECT_TRUE(bags[2]->object().activeSelf());
  EXPECT_EQ(m.panel->rect->sizeDelta.x, 88);
  EXPECT_EQ(m.panel->close.closedBtn->transform.localScale, vec3::zero());
  m.stepSeconds(2.1);
  EXPECT_EQ(m.panel->close.closedBtn->transform.localScale, (vec3{1, 1, 1}));
}

TEST(SupplyBags, TheSupplyResetClearsTheFlagsAndShowsThePanelAfreshATenthOfASecondLater) {
  Offers m;
  WorldScope s(m.world());
  PlayerHUDCanvas* hud = Valkor::of(m.world()).Hud.get();
  ASSERT_NE(hud, nullptr);
  // The reset is expected to turn this flag on, so it has to start false for the later check to
  // mean anything.
  ASSERT_FALSE(hud->showgift) << "the offer before the plane leaves is still to come";
  m.carousel->isGetAk = m.carousel->item4 = true;
  hud->count = 3;
  SceneObject* reset = m.world().createObject("PackageMgr");
  // Adding the component to an inactive object holds back its start until the activation below,
  // from which the delay is measured. The flags must survive three frames and be cleared by the
  // eighth.
  reset->setActive(false);
  reset->addComponent<PackageMgr>();
  reset->setActive(true);
  m.stepFrames(3);
  EXPECT_TRUE(m.carousel->isGetAk) << "not before 0.1 s";
  m.stepFrames(5);
  EXPECT_EQ(m.carousel->flagsSet(), 0);
  EXPECT_TRUE(hud->showgift);
  EXPECT_EQ(hud->count, 0);
  EXPECT_TRUE(PauseHolds::of(m.world()).held("supply"));
}

// The drifting button over a rectangle covering the screen (its local origin at the centre).
struct Drifting {
  FlyBtn* b = nullptr;
  Drifting(World& w, float duration) {
    SceneObject* screen = w.createObject("Screen");
    auto* r = screen->addComponent<RectTransform>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    SceneObject* o = w.createObject("FlyParent", screen);
    // Kept inactive until the rectangle and the speed are set, so the button does not start with
    // defaults. Despite its name, duration acts as a speed: a move lasts distance / duration, so
    // 800 units at 400 take 2 seconds.
    o->setActive(false);
    b = o->addComponent<FlyBtn>();
    b->rect = r;
    b->duration = duration;
    o->setActive(true);
  }
};

TEST(FlyButton, DriftsFromOneTargetOnTheScreenToTheNext) {
  Offers m;
  WorldScope s(m.world());
  Drifting d(m.world(), 400);
  m.stepFrames(1);
  ASSERT_TRUE(d.b->tween);
  float halfW = d.b->width / 2, halfH = d.b->height / 2;
  std::vector<vec2> targets{d.b->currentPos};
  int frames = 0;
  // Steps one frame at a time and watches for a new target. When one appears, the button must
  // still be at the previous target, which proves it arrived before choosing again. The cap of
  // 1800 frames stops the loop if the button never moves.
  for (; frames < 60 * 30 && targets.size() < 4; ++frames) {
    vec2 before = targets.back();
    m.stepFrames(1);
    if (d.b->currentPos == before) continue;
    vec3 at = d.b->transform().localPosition;
    EXPECT_NEAR(at.x, before.x, 1e-2) << "the next target only on arrival";
    EXPECT_NEAR(at.y, before.y, 1e-2);
    targets.push_back(d.b->currentPos);
  }
  EXPECT_GT(frames, 30) << "a move takes its time";
  ASSERT_GE(targets.size(), 4u) << "each arrival chooses the next target";
  // The rectangle's origin is its centre, so valid targets run from minus half to plus half of the
  // width and height. The small tolerance absorbs rounding.
  for (vec2 t : targets) {
    EXPECT_LE(std::abs(t.x), halfW + 1e-3f);
    EXPECT_LE(std::abs(t.y), halfH + 1e-3f);
  }
  EXPECT_NEAR(d.b->durationCurrent, d.b->distance / 400, 1e-4);
}

TEST(FlyButton, NoSpeedKeepsItStillAndATinyScreenEndsItsDraws) {
  Offers m;
  WorldScope s(m.world());
  // Speeds of 0 and -5 cannot give a usable travel time, so no tween may be created and the
  // position must stay exactly equal over 30 frames.
  Drifting still(m.world(), 0);
  Drifting backwards(m.world(), -5);
  m.stepFrames(1);
  for (FlyBtn* b : {still.b, backwards.b}) {
    EXPECT_FALSE(b->tween);
    vec3 at = b->transform().localPosition;
    m.stepFrames(30);
    EXPECT_EQ(b->transform().localPosition, at);
  }
  Drifting tiny(m.world(), 100);
  m.stepFrames(1);
  // In a 4 by 4 area the farthest corner from (2, 2) is about 2.83 away, so no draw can reach the
  // minimum distance. That choose returns at all is part of the check.
  tiny.b->width = tiny.b->height = 4;
  tiny.b->currentPos = {2, 2};
  tiny.b->rect = nullptr;  // targets in screen pixels
  tiny.b->choose();        // every draw is within 5 pixels: the 16th is kept
  EXPECT_LE(tiny.b->currentPos.x, 4);
  EXPECT_LE(tiny.b->currentPos.y, 4);
}

// A flying-offer manager with three kinds of buttons, titles and panels, and a drop box template.
struct Fly {
  FlyBtnManager* m = nullptr;
  explicit Fly(Offers& o) {
    World& w = o.world();
    SceneObject* root = w.createObject("FlyBtnManager");
    m = FlyBtnManager::_Instance(w);
    // An existing manager is reused, in which case the new root only holds the buttons and panels
    // made below. Its lists are then cleared so that index 2 means the third object made here.
    if (!m) m = root->addComponent<FlyBtnManager>();
    m->titles.clear();
    m->flyBtns.clear();
    m->flyPanels.clear();
    for (int i = 0; i < 3; ++i) {
      m->titles.emplace_back(w.createObject("Title", root));
      m->flyBtns.emplace_back(w.createObject("FlyParent", root));
      SceneObject* panel = w.createObject("Panel", root);
      panel->setActive(false);
      m->flyPanels.emplace_back(panel);
    }
    m->flyBtn = w.createObject("FixedBtn", root);
    // The template carries the same tag as its copies, so dropBoxes has to leave templates out;
    // otherwise the count would be 1 before anything had been dropped.
    m->dropBox = w.createTemplate("DropBox");
    m->dropBox->tag = "DropBox";
    m->currentDropBox = nullptr;
    // The order matters: the prop offer hands out element 0, which is why the tests expect
    // bandages.
    m->items = {Ref<ItemData>(o.item("bandage")), Ref<ItemData>(o.item("ammo")), Ref<ItemData>(o.item("helmet"))};
  }
  int dropBoxes(World& w) {
    int n = 0;
    for (SceneObject* x : w.findObjectsWithTag("DropBox")) n += !x->isTemplate();
    return n;
  }
};

// The full reward grants the first item four times, releases the pause and closes the panel.
// Because isOpen is then set, the later HideFlyBtn must not leave a drop box.
TEST(FlyOffer, ARewardEndsTheOfferAndLandingThenMakesNoDropBox) {
  Offers o;
  WorldScope s(o.world());
  Fly f(o);
  f.m->Init();
  EXPECT_TRUE(f.m->flyBtns[2]->activeSelf());
  f.m->ShowAward();
  EXPECT_TRUE(PauseHolds::of(o.world()).held("fly"));
  EXPECT_TRUE(f.m->flyPanels[2]->activeSelf());
  o.plugin().ready("80");
  f.m->PropClick();
  o.plugin().sdkCall("80");
  o.stepFrames(1);
  EXPECT_EQ(o.granted(), (std::vector<std::string>{"bandage", "bandage", "bandage", "bandage"}));
  EXPECT_TRUE(f.m->isOpen);
  EXPECT_FALSE(PauseHolds::of(o.world()).held("fly"));
  EXPECT_FALSE(f.m->flyPanels[2]->activeSelf());
  f.m->HideFlyBtn();
  o.stepFrames(1);
  EXPECT_EQ(f.dropBoxes(o.world()), 0);
}

TEST(FlyOffer, ClosingThePropOfferStillGivesTheFirstItemTwice) {
  Offers o;
  WorldScope s(o.world());
  Fly f(o);
  f.m->Init();
  // Called with no reward collected, so a drop box is made. It starts at zero scale, which is why
  // its presence is checked by count and not by visibility.
  f.m->HideFlyBtn();
  o.stepFrames(1);
  EXPECT_EQ(f.dropBoxes(o.world()), 1) << "landing without a reward: the drop box";
  EXPECT_EQ(f.m->currentDropBox->transform.localScale, vec3::zero());
  f.m->OpenPanel();
  f.m->SurvivalClick();  // not ready: nothing happens, the panel stays
  EXPECT_TRUE(f.m->flyPanels[2]->activeSelf());
  // Closing grants two bandages instead of the four of the watched advertisement, and isOpen stays
  // false because no full reward was paid.
  f.m->PropClickClosed();
  EXPECT_EQ(o.granted(), (std::vector<std::string>{"bandage", "bandage"}));
  EXPECT_FALSE(f.m->isOpen);
  EXPECT_TRUE(f.m->flyBtn->activeSelf()) << "the fixed button is back";
  EXPECT_FALSE(PauseHolds::of(o.world()).held("fly"));
}

TEST(FlyOffer, TheCoinRewardSaturatesAndIsPaidEvenAfterTheScreenIsGone) {
  Offers o;
  WorldScope s(o.world());
  Fly f(o);
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // The reward is 50 coins, as the later step from 5 to 55 shows. Starting 10 below the limit, a
  // plain addition would overflow, so the balance must stop at the maximum.
  ASSERT_TRUE(platform(o.world()).prefs->setInt("coin", kMax - 10));
  f.m->Init();
  f.m->ShowAward();
  o.plugin().ready("78");
  f.m->FightClick();
  o.plugin().sdkCall("78");
  o.stepFrames(1);
  EXPECT_EQ(o.coins(), kMax);
  EXPECT_EQ(o.count(fmt::format("coins {} -> {}", kMax - 10, kMax)), 1);
  EXPECT_TRUE(f.m->isOpen);
  EXPECT_FALSE(f.m->flyPanels[2]->activeSelf());
  EXPECT_FALSE(PauseHolds::of(o.world()).held("fly"));

  ASSERT_TRUE(platform(o.world()).prefs->setInt("coin", 5));
  f.m->FightClick();
  // The screen is destroyed between the click and the answer, so the pending reward must not
  // depend on the manager. From here on f.m no longer points to a live object and must not be
  // used.
  o.world().destroy(f.m->object().root());
  o.stepFrames(1);
  o.plugin().sdkCall("78");
  o.stepFrames(1);
  EXPECT_EQ(o.coins(), 55) << "paid once, with nothing of the screen left to touch";
  o.plugin().sdkCall("78");
  o.stepFrames(1);
  EXPECT_EQ(o.coins(), 55) << "one advertisement pays once";
}

// Starts from a stored 4, so the event must carry "4" while the preference ends at 5. Incrementing
// first would send "5" and leave the matching count at 0.
TEST(FlyOffer, TheCountersAreSentBeforeTheyAreIncremented) {
  Offers o;
  WorldScope s(o.world());
  Fly f(o);
  ASSERT_TRUE(platform(o.world()).prefs->setInt("ShowFlyBtn", 4));
  f.m->Init();
  EXPECT_EQ(platform(o.world()).prefs->getInt("ShowFlyBtn"), 5);
  int sent = 0;
  for (const auto& call : o.plugin().calls()) {
    // Both flags are reset for each call, so the event name and the value must occur in the same
    // call to be counted.
    bool event = false, four = false;
    for (const std::string& a : call.args) {
      event = event || a == "Stage_ShowaDropBtn_Count";
      four = four || a == "4";
    }
    sent += event && four;
  }
  EXPECT_EQ(sent, 1) << "the stored value, before the increment";
}

}  // namespace
}  // namespace valkor
