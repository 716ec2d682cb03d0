// The about screen: publisher look-up, the legal texts fetched from the publisher's folder on a
// local server and split by characters, and what it shows each time it opens.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui_text.h"
#include "platform/services.h"
#include "game/frontend/about_ui.h"
#include "game/sdk/channel_manager.h"
#include "game/sdk/startup_settings.h"
#include "game/sdk/unity_call_sdk.h"
#include "support/fake_plugin.h"
#include "support/http_server.h"
#include "support/test_world.h"

namespace valkor {
namespace {

// The constructor sets the publisher table, base address and company name; open() builds the
// screen afterwards, so a test can still prepare plug-in answers between the two.
struct About {
  test::TestWorld tw;
  std::shared_ptr<test::FakePlugin> fake = test::installFakePlugin(tw.world());
  UnityCallSDK* sdk = tw->createObject("Bridge")->addComponent<UnityCallSDK>();
  Text *company = nullptr, *game = nullptr, *xy = nullptr, *xyBottom = nullptr, *zc = nullptr,
       *zcBottom = nullptr;
  SceneObject* phone = nullptr;
  SceneObject* root = nullptr;

  explicit About(std::string base = {}, std::string companyName = {}) {
    auto& settings = StartupSettings::of(tw.world());
    settings.publishers = {{"Alpha", "alp"}, {"Beta", "bet"}};
    settings.legalBaseUrl = std::move(base);
    sdk->companyName = std::move(companyName);
  }
  AboutUI* open() {
    // Open until the function returns, so the component wakes with its fields wired. The company
    // name is already shown by then, with no frame stepped.
    auto batch = tw->batch();
    root = tw->createObject("About");
    auto text = [&](const char* name) {
      Text* t = tw->createObject(name, root)->addComponent<Text>();
      // The old text marks a field the screen has not written. An empty one could not, since an
      // empty download is a valid result.
      t->setText(std::string("old ") + name);
      return t;
    };
    company = text("companyName");
    game = text("gameName");
    xy = text("xy");
    xyBottom = text("xyBottom");
    zc = text("zc");
    zcBottom = text("zcBottom");
    phone = tw->createObject("phone", root);
    auto* ui = root->addComponent<AboutUI>();
    ui->companyName = company;
    ui->gameName = game;
    ui->phone = phone;
    ui->xy = xy;
    ui->xyBottom = xyBottom;
    ui->zc = zc;
    ui->zcBottom = zcBottom;
    return ui;
  }
  // Lets the screen start, then steps until its downloads are done.
  void settle() {
    // The first frame starts the downloads; without it running() could be 0 before anything was
    // asked. The last two frames let the results reach the fields.
    tw.stepFrames(1);
    ASSERT_TRUE(test::stepUntil(tw.world(), [&] { return platform(tw.world()).http->running() == 0; }));
    tw.stepFrames(2);
  }
};

TEST(About, PublisherIsTheFirstFragmentOfTheTableInTheCompanyName) {
  About a;
  struct Case {
    const char* name;
    const char* code;
  } cases[] = {{"Alpha Games Ltd", "alp"}, {"Beta and Alpha", "alp"}, {"Beta Co", "bet"},
               {"alpha (lower case)", "None"}, {"", "None"}, {"Gamma", "None"}};
  // The table's order decides, not the place in the name: "Beta and Alpha" gives alp because Alpha
  // is listed first. Matching respects case, and no match gives None.
  for (auto& c : cases) EXPECT_EQ(AboutUI::GetName(a.tw.world(), c.name), c.code) << c.name;
}

TEST(About, TextsSplitInHalvesByCharacters) {
  struct Case {
    std::string text, first, rest;
  } cases[] = {
      {"abcdefghi", "abcd", "efghi"},
      {"一二三四五六七八九", "一二三四", "五六七八九"},
      {"", "", ""},
      {"x", "", "x"},
      {"ab用户", "ab", "用户"},
      {"😀é", "😀", "é"},
  };
  for (auto& c : cases) {
    // The first part gets the number of characters divided by two, rounded down: nine give 4 and
    // 5, one gives 0 and 1. Counting bytes would split elsewhere, as the emoji takes four of them
    // and is one character.
    auto [first, rest] = AboutUI::splitHalves(c.text);
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST(About, LegalTextsComeFromThePublishersFolder) {
  test::LocalHttpServer server;
  server.serve("/None/yhxy.txt", "一二三四五六七八九");
  server.serve("/None/yszc.txt", "");
  server.serve("/bet/yhxy.txt", "abcdefghi");
  server.serve("/bet/yszc.txt", "<b>privacy</b>\xff!");
  {
    // The address is base, publisher code and file name, with None as the folder when no publisher
    // matches. yszc.txt is empty here, and an empty body replaces the old text.
    About a(server.url("/"));
    a.open();
    a.settle();
    EXPECT_TRUE(a.tw.logged("companyName========None"));
    EXPECT_TRUE(a.tw.logged("info==" + server.url("/None/yhxy.txt")));
    EXPECT_EQ(a.xy->text(), "一二三四");
    EXPECT_EQ(a.xyBottom->text(), "五六七八九");
    EXPECT_EQ(a.zc->text(), "");
    EXPECT_EQ(a.zcBottom->text(), "");
  }
  {
    About a(server.url("/"), "Beta Studios");
    a.open();
    a.settle();
    EXPECT_EQ(a.xy->text(), "abcd");
    EXPECT_EQ(a.xyBottom->text(), "efghi");
    // Plain text; a byte that is not UTF-8 shows as U+FFFD and counts as one character.
    EXPECT_EQ(a.zc->text() + a.zcBottom->text(), "<b>privacy</b>\xEF\xBF\xBD!");
    // There are 16 characters: 3 for the opening tag, 7 for the word, 4 for the closing tag, the
    // replacement and the exclamation mark. Half is 8, which ends inside the word.
    EXPECT_EQ(a.zc->text(), "<b>priva");
  }
}

TEST(About, FailedOrMissingDownloadsLeaveTheFieldsAsTheyWere) {
  test::LocalHttpServer server;
  server.serve("/None/yszc.txt", "privacy");
  for (std::string base : {server.url("/"), std::string("file:///tmp/"), std::string()}) {
    About a(base);
    a.open();
    a.settle();
    EXPECT_EQ(a.xy->text(), "old xy") << base;  // 404 or refused
    EXPECT_EQ(a.xyBottom->text(), "old xyBottom") << base;
    if (base.empty()) {
      EXPECT_EQ(a.zc->text(), "old zc");
    }
  }
  auto asked = server.requests();
  std::sort(asked.begin(), asked.end());  // the two downloads run at once and may arrive either way
  // One request per file: the failed download is not repeated, and the other two bases never reach
  // the server.
  EXPECT_EQ(asked, (std::vector<std::string>{"/None/yhxy.txt", "/None/yszc.txt"}));
}

TEST(About, EachOpeningShowsCompanyGameNameAndThePhoneWhenOffered) {
  About a({}, "Alpha Games");
  a.fake->answer("U3dCallIOSBackAppIdCpId", "", R"({"GAMENAME":"Valkor"})");
  // The game name comes from the plug-in's answer, so the answer is registered before Init() and
  // Init() runs before the screen opens.
  ChannelManager::Instance(a.tw.world()).Init();
  a.fake->ready("100", "1,555");
  a.open();
  EXPECT_EQ(a.company->text(), "Alpha Games");
  EXPECT_EQ(a.game->text(), "GameName：Valkor");
  EXPECT_TRUE(a.phone->activeSelf());

  a.fake->ready("100", "0");
  a.sdk->companyName.clear();
  // Switching the object off and on opens the same screen again, so the phone's state is read anew
  // without a new component.
  a.root->setActive(false);
  a.root->setActive(true);
  EXPECT_EQ(a.company->text(), "Alpha Games");  // an empty name leaves the field
  EXPECT_FALSE(a.phone->activeSelf());
}

}  // namespace
}  // namespace valkor
