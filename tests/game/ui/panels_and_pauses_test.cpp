/*
 * Exercises the panel switcher and the pause holds on one small world, since a screen that pauses
 * the game must also let it go again. The panel tests look up pages by name, open, toggle and
 * close them, and check which objects are active and which panel comes before another. The hold
 * tests add and release named holds and read the result from the world's time scale, 0 while
 * something holds and 1 once nothing does. The last test joins the two: closing the menu panel
 * must end the menu's hold and leave the others in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animator.h"
#include "game/ui/pause_holds.h"
#include "game/ui/panels_manager.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// Each test gets a fresh world whose five pages all start inactive, so a page found active was
// opened by the test itself.
struct Switcher : ::testing::Test {
  test::TestWorld tw;
  PanelsManager* m = nullptr;
  void SetUp() override {
    SceneObject* root = tw->createObject("switcher");
    m = root->addComponent<PanelsManager>();
    // The order matters, because tests address pages by index: the name "Map" is at 0 and again at
    // 3, with the lower-case "map" between them at 2.
    for (const char* name : {"Map", "InGameMenu", "map", "Map", "Scoreboard"}) {
      SceneObject* o = tw->createObject(name, root);
      o->setActive(false);
      m->Pages.push_back(o->addComponent<PanelInstance>());
    }
  }
  bool on(size_t i) const { return m->Pages[i]->object().activeSelf(); }
  PauseHolds& holds() { return PauseHolds::of(tw.world()); }
  double scale() { return tw->time().timeScale; }
};

TEST_F(Switcher, ANameFindsItsFirstExactCaseSensitiveMatch) {
  EXPECT_EQ(m->find("Map"), m->Pages[0].get());
  EXPECT_EQ(m->find("map"), m->Pages[2].get());
  EXPECT_EQ(m->find("MAP"), nullptr);
  m->OpenPanelByName("Map");
  EXPECT_TRUE(on(0));
  EXPECT_FALSE(on(3)) << "the later panel of the same name is never reached";
  m->OpenPanelByName("Nothing");
  EXPECT_TRUE(on(0)) << "an unknown name changes nothing";
  EXPECT_FALSE(m->TogglePanelByName("Nothing"));
  EXPECT_FALSE(m->IsPanelOpened("Nothing"));
}

TEST_F(Switcher, ToggleOpensThenClosesAndOpeningClosesTheOthers) {
  EXPECT_TRUE(m->TogglePanelByName("Scoreboard"));
  EXPECT_TRUE(m->IsPanelOpened("Scoreboard"));
  EXPECT_TRUE(m->TogglePanelByName("Map"));
  EXPECT_FALSE(on(4)) << "opening one panel closes every other";
  // Opening a panel also links it to the one it replaced, here page 4, which is what going back
  // relies on.
  EXPECT_EQ(m->Pages[0]->PanelBefore.get(), m->Pages[4].get());
  EXPECT_FALSE(m->TogglePanelByName("Map"));
  EXPECT_FALSE(on(0));
  EXPECT_TRUE(m->Pages[0]->isClosed);
  EXPECT_FALSE(m->currentPanel);
}

TEST_F(Switcher, ThePreviousPanelIsTheSetOneElseTheOneBefore) {
  m->OpenPanelByName("Scoreboard");
  m->OpenPanelByName("Map");
  m->OpenPreviousPanel();
  EXPECT_TRUE(on(4));
  // A panel set by hand wins over the recorded one, but only once: after it has been used the
  // setting is empty again.
  m->SetPreviousPanel(m->Pages[1].get());
  m->OpenPreviousPanel();
  EXPECT_TRUE(on(1));
  EXPECT_FALSE(m->setPreviousPanel);
}

TEST_F(Switcher, APanelWithAnAnimatorIsToldToOpenAndClose) {
  // The animator is added after the page was set up and is still told, so it is not enough to look
  // for one only when the page is created.
  auto* a = m->Pages[0]->object().addComponent<Animator>();
  m->OpenPanelByName("Map");
  EXPECT_TRUE(a->getBool("Open"));
  m->ClosePanelByName("Map");
  EXPECT_FALSE(a->getBool("Open"));
  EXPECT_FALSE(on(0));
}

TEST_F(Switcher, TwoPausingScreensKeepTheGamePausedUntilBothAreGone) {
  pauseHold(tw.world(), "supply");
  pauseHold(tw.world(), "lose");
  // Holds are kept by key and not counted, so the single release that follows ends "supply"
  // although it was asked for twice.
  pauseHold(tw.world(), "supply");  // pausing twice is one hold
  pauseRelease(tw.world(), "supply");
  EXPECT_EQ(scale(), 0) << "the loss panel still holds the game";
  pauseRelease(tw.world(), "supply");  // resuming twice is harmless
  EXPECT_EQ(scale(), 0);
  pauseRelease(tw.world(), "lose");
  EXPECT_EQ(scale(), 1);
  double t = tw->time().time;
  pauseHold(tw.world(), "win");
  tw.stepFrames(30);
  EXPECT_EQ(tw->time().time, t) << "game time stands still while held";
}

TEST_F(Switcher, AdvertisementsEndOnlyTheirOwnHolds) {
  // The kind decides what an advertisement's end may release: "health" goes, while "supply" is a
  // plain hold and stays.
  pauseHold(tw.world(), "health", PauseHolds::Kind::Advertisement);
  pauseHold(tw.world(), "supply");
  holds().releaseAdvertisements(tw.world());
  EXPECT_EQ(holds().keys(), (std::vector<std::string>{"supply"}));
  EXPECT_EQ(scale(), 0);
  pauseRelease(tw.world(), "supply");
  pauseHold(tw.world(), "health", PauseHolds::Kind::Advertisement);
  holds().releaseAdvertisements(tw.world());
  EXPECT_EQ(scale(), 1) << "with nothing else holding the game it runs again";
  // The scale is set to 0 directly, without any hold, and releasing the advertisements must still
  // bring it back to 1.
  tw->time().timeScale = 0;
  holds().releaseAdvertisements(tw.world());
  EXPECT_EQ(scale(), 1) << "an advertisement closing resumes a game nothing holds";
}

TEST_F(Switcher, ClosingTheMenuByAnyPathEndsItsPauseAndLeavingClearsEverything) {
  using Close = std::function<void(PanelsManager&)>;
  // Each way of closing acts on an open menu, so the toggle closes it rather than opening it.
  const std::pair<const char*, Close> paths[] = {
      {"close by name", [](PanelsManager& p) { p.ClosePanelByName("InGameMenu"); }},
      {"toggle", [](PanelsManager& p) { p.TogglePanelByName("InGameMenu"); }},
      {"another panel opens", [](PanelsManager& p) { p.OpenPanelByName("Map"); }},
      {"close all", [](PanelsManager& p) { p.CloseAllPanels(); }},
      {"disable all", [](PanelsManager& p) { p.DisableAllPanels(); }},
  };
  for (auto& [label, close] : paths) {
    m->OpenPanelByName("InGameMenu");
    pauseHold(tw.world(), "menu");
    // The second hold tells ending the menu's own pause apart from simply restarting time: the
    // scale must stay 0 until "bullet" is released as well. Releasing it also leaves no hold
    // behind for the next pass.
    pauseHold(tw.world(), "bullet");
    close(*m);
    EXPECT_FALSE(holds().held("menu")) << label;
    EXPECT_EQ(scale(), 0) << label << ": the ammunition offer still holds";
    pauseRelease(tw.world(), "bullet");
    EXPECT_EQ(scale(), 1) << label;
  }
  pauseHold(tw.world(), "lose");
  pauseHold(tw.world(), "fly");
  holds().clear(tw.world());
  EXPECT_FALSE(holds().paused());
  EXPECT_EQ(scale(), 1);
}

}  // namespace
}  // namespace valkor
