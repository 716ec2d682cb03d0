// Textures as data: bilinear sampling between pixel centres, clamped at the edges, and the
// immediate-mode draw list that holds only the current frame's labels.

#include <gtest/gtest.h>

#include "engine/immediate_ui.h"
#include "engine/texture.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// Three pixels put the centres at u = 1/6, 1/2 and 5/6. For u = 0.25 the position is 0.25 * 3 -
// 0.5 = 0.25, a quarter of the way from the first pixel to the second, so red is 0.25.
TEST(Texture, SamplesBilinearlyBetweenPixelCentresAndClampsAtTheEdges) {
  Texture ramp = Texture::ramp({{0, 0, 0, 1}, {1, 0.5f, 0, 1}, {1, 1, 1, 0}});
  struct Case {
    float u, r, a;
  } cases[] = {{-1, 0, 1}, {0, 0, 1}, {1 / 6.f, 0, 1}, {0.25f, 0.25f, 1}, {0.5f, 1, 1},
               {5 / 6.f, 1, 0}, {1, 1, 0}, {7, 1, 0}};
  for (auto& c : cases) {
    Color s = ramp.sample(c.u, 0);
    EXPECT_NEAR(s.r, c.r, 0.01f) << c.u;
    EXPECT_NEAR(s.a, c.a, 0.01f) << c.u;
  }
  // Here 2/3 * 3 - 0.5 = 1.5, halfway between green 0.5 and green 1.
  EXPECT_NEAR(ramp.sample(2 / 3.f, 0).g, 0.75f, 0.01f);
  EXPECT_EQ(Texture{}.sample(0.5f, 0.5f), Color::white()) << "a texture without pixels";
  // A NaN coordinate reads the same pixel as 0.
  EXPECT_EQ(ramp.sample(std::nanf(""), 0), ramp.sample(0, 0));
}

TEST(ImmediateUi, TheDrawListHoldsTheCurrentFramesLabelsOnly) {
  test::TestWorld tw;
  ImmediateUi& ui = gui(tw.world());
  tw.stepFrames(1);
  // The depth is set once on the interface and is then stored with each label that follows.
  ui.depth = 1;
  ui.label(tw.world(), GuiRect{0, 0, 10, 10}, "first");
  ui.label(tw.world(), GuiRect{0, 0, 10, 10}, "second");
  ASSERT_EQ(ui.drawn(tw.world()).size(), 2u);
  EXPECT_EQ(ui.drawn(tw.world())[1].depth, 1);
  tw.stepFrames(1);
  EXPECT_TRUE(ui.drawn(tw.world()).empty());
  ui.label(tw.world(), GuiRect{0, 0, 10, 10}, "third");
  ASSERT_EQ(ui.drawn(tw.world()).size(), 1u);
  EXPECT_EQ(ui.drawn(tw.world())[0].text, "third");
}

}  // namespace
}  // namespace valkor
