// The spectator's state as the page receives it: one JSON text per event, whatever the names hold.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/session/spectator_state.h"

namespace valkor {
namespace {

TEST(SpectatorState, OutsideTextStaysOneJsonTextWithoutLineBreaks) {
  SpectatorState s;
  s.time = 12.345;
  s.scene = "battle";
  const std::string names[] = {"苏友", "a\"b\\c", "line\nbreak\r\x1b[31m", std::string("bad\xff\xfe", 5), "</script><b>"};
  for (const std::string& n : names) {
    SpectatorCharacter c;
    c.name = n;
    c.x = 1.005f;
    c.yaw = 359.99f;
    s.characters.push_back(c);
  }
  s.kills.push_back({3, "", "line\nbreak"});
  s.placings.push_back({2, "苏友", 10});
  s.next = {true, 1, 2, 300};
  s.battleEnded = true;
  std::string text = spectatorJson(s);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  auto j = nlohmann::json::parse(text);
  ASSERT_EQ(j["characters"].size(), 5u);
  EXPECT_EQ(j["characters"][0]["name"], "苏友");
  EXPECT_EQ(j["characters"][1]["name"], "a\"b\\c");
  EXPECT_EQ(j["characters"][2]["name"], "line\nbreak\r\x1b[31m");
  EXPECT_EQ(j["characters"][3]["name"], "bad\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(j["characters"][4]["name"], "</script><b>");
  EXPECT_EQ(j["time"], 12.35);
  EXPECT_TRUE(j["current"].is_null());
  EXPECT_EQ(j["next"]["r"], 300);
  EXPECT_EQ(j["winner"], "");
  EXPECT_TRUE(j["replay"].is_null());
  EXPECT_EQ(j["kills"][0]["killer"], "");
  EXPECT_TRUE(j["airDrops"].is_array());
}

}  // namespace
}  // namespace valkor
