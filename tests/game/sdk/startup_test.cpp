// Start-up: the channel configuration, the compliance text's line rule, the logo and age-rating
// downloads from a local server (and every way they fail without touching the state), and the
// loading screen from its first frame to the menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "platform/services.h"
#include "game/core/timeline.h"
#include "game/sdk/channel_manager.h"
#include "game/sdk/initialize_sdk.h"
#include "game/sdk/startup_settings.h"
#include "game/sdk/unity_call_sdk.h"
#include "support/fake_plugin.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace valkor {
namespace {

using test::LocalHttpServer;

// Follows start-up from the plug-in's configuration JSON to the menu scene. The fake plug-in
// supplies the configuration, Init() on the channel manager reads it and starts the logo and
// age-rating downloads, and the loading screen displays the results. A test must set the answer
// before calling Init() or stepping the loading screen, and must call settle() before reading
// anything downloaded. The failure tests first load a good state, then feed bad input and check
// that the good state is still there.
ComplianceTemplate testTemplate() {
  ComplianceTemplate t;
  // Each entry becomes one line of the text, joined by a newline, so this form gives two lines and
  // the one below three.
  t.withoutPublication = {"holder {ZZQR}", "registration {RZDJNum}"};
  t.withPublication = {"holder {ZZQR}", "registration {RZDJNum}",
                       "unit {CBDW} approval {SPWH} publication {CBWH}"};
  return t;
}

// The publication fields stay empty, which selects the two-line text. An empty logo or age address
// means that nothing is downloaded for it.
AppConfig config(std::string logo = {}, std::string age = {}) {
  AppConfig c;
  c.CPID = "12345678";
  c.APPID = "87654321";
  c.OAID = "abcdef0123456789";
  c.GAMENAME = "Valkor";
  c.LOGOURL = std::move(logo);
  c.AGEURL = std::move(age);
  c.ZZQR = "Holder Ltd";
  c.RZDJNum = "2026SR000001";
  return c;
}

struct Startup {
  test::TestWorld tw;
  std::shared_ptr<test::FakePlugin> fake = test::installFakePlugin(tw.world());
  UnityCallSDK* sdk = tw->createObject("Bridge")->addComponent<UnityCallSDK>();
  std::vector<std::string> timeline;

  Startup() {
    StartupSettings::of(tw.world()).compliance = testTemplate();
    // The callback keeps a pointer to this fixture, so the fixture must not be copied or moved
    // while its world is alive.
    Timeline::of(tw.world()).subscribe([this](std::string_view k, std::string_view t) {
      timeline.push_back(std::string(k) + " " + std::string(t));
    });
    tw.stepFrames(1);
  }
  void answerConfig(const std::string& json) { fake->answer("U3dCallIOSBackAppIdCpId", "", json); }
  // Goes through JSON text, so the channel manager parses it just as it parses the malformed
  // strings passed to the other overload.
  void answerConfig(const AppConfig& c) { answerConfig(toJsonText(c)); }
  ChannelManager& channel() { return ChannelManager::Instance(tw.world()); }
  // Steps until the channel manager has no download running.
  void settle() {
    // A failed ASSERT here returns from settle() only; the calling test goes on.
    ASSERT_TRUE(test::stepUntil(tw.world(), [&] { return platform(tw.world()).http->running() == 0; }));
    // Extra frames after the last transfer, so that its result is applied before the test looks at
    // it.
    tw.stepFrames(2);
  }
};

TEST(Startup, ComplianceTextHasTwoLinesWithoutPublicationNumberAndThreeWithIt) {
  struct Case {
    std::string cbwh;
    size_t lines;
  } cases[] = {{"", 2}, {"ISBN 978-0-00", 3}};
  for (auto& c : cases) {
    AppConfig cfg = config();
    // Unit and approval are filled in both cases, which shows that the publication number CBWH
    // alone chooses the layout.
    cfg.CBDW = "Unit Press";
    cfg.SPWH = "Approval 7";
    cfg.CBWH = c.cbwh;
    std::string text = testTemplate().format(cfg);
    // The last line has no newline after it, so one newline means two lines.
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1, c.lines) << text;
    EXPECT_NE(text.find("Holder Ltd"), std::string::npos);
    EXPECT_NE(text.find("2026SR000001"), std::string::npos);
    bool published = !c.cbwh.empty();
    // An empty value is skipped because find("") matches at position 0 in any string and would
    // count as present.
    for (const std::string& v : {cfg.CBDW, cfg.SPWH, cfg.CBWH})
      if (!v.empty()) {
        EXPECT_EQ(text.find(v) != std::string::npos, published) << v;
      }
  }
  // A value is inserted as plain text, never read as a placeholder again.
  AppConfig cfg = config();
  // Replacing the placeholders one after another over the whole text would turn this value into
  // the registration number. The expected text keeps it as typed.
  cfg.ZZQR = "{RZDJNum}";
  EXPECT_EQ(testTemplate().format(cfg), "holder {RZDJNum}\nregistration 2026SR000001");
}

TEST(Startup, InitKeepsTheConfigurationAndLogsItsIdentifiersMasked) {
  Startup s;
  s.answerConfig(config());
  s.channel().Init();
  EXPECT_EQ(s.channel().GetGameName(), "Valkor");
  EXPECT_EQ(s.channel().GetCopyright(), "holder Holder Ltd\nregistration 2026SR000001");
  EXPECT_TRUE(s.tw.logged("jsonStr>>>>>>>>>>>"));
  // Searches every log line for the complete identifiers, so one unmasked line anywhere fails the
  // test.
  for (const char* whole : {"12345678", "87654321", "abcdef0123456789"}) {
    for (auto& line : s.tw.logLines()) EXPECT_EQ(line.find(whole), std::string::npos) << line;
  }
  // The last four characters stay readable: "12345678" is logged as "****5678".
  EXPECT_TRUE(s.tw.logged("****5678"));
  EXPECT_TRUE(s.tw.logged("****6789"));
}

TEST(Startup, AConfigurationThatDoesNotParseKeepsThePreviousOne) {
  Startup s;
  s.answerConfig(config());
  s.channel().Init();
  // In order: not JSON, an array where an object is due, an object where a string is due, and a
  // string cut off before its end.
  for (const char* bad : {"<html>oops</html>", "[1,2]", "{\"GAMENAME\": {\"x\": 1}}", "{\"CPID\": \"1"}) {
    s.answerConfig(bad);
    s.channel().Init();
    EXPECT_EQ(s.channel().GetGameName(), "Valkor") << bad;
    EXPECT_EQ(s.channel().GetCopyright(), "holder Holder Ltd\nregistration 2026SR000001") << bad;
  }
  EXPECT_TRUE(s.tw.logged("channel configuration ignored"));
}

TEST(Startup, NoConfigurationMeansNoNameNoLogoNoAgeAndAnEmptyText) {
  Startup s;
  // Clears only the platform's pointer. The fixture still holds its own reference, so the fake
  // itself stays alive.
  platform(s.tw.world()).plugin = nullptr;  // no plug-in: the fallback of three identifiers
  s.channel().Init();
  s.tw.stepFrames(3);
  EXPECT_EQ(s.channel().GetGameName(), "");
  // The template is still applied with empty values, which leaves the words and the space after
  // each.
  EXPECT_EQ(s.channel().GetCopyright(), "holder \nregistration ");
  EXPECT_FALSE(s.channel().GetGameLoGo());
  EXPECT_EQ(s.channel().GetAgeInfo(), "");
  EXPECT_FALSE(s.channel().GetAgeTex());
  EXPECT_EQ(platform(s.tw.world()).http->running(), 0u);
}

TEST(Startup, LogoAndAgeRatingDownloadFromTheConfiguredAddresses) {
  // Locals are destroyed in reverse order, so the server and the asset directory outlive the world
  // that uses them.
  LocalHttpServer server;
  auto png = test::pngBytes(64, 32);
  server.serve("/logo.png", std::string(png.begin(), png.end()), "image/png");
  // The age chooses the picture by name: 12 leads to AgeSprite/age_12.png under the asset
  // directory.
  server.serve("/age.json", R"({"result":1,"data":{"age":12,"info":"适合12岁以上 <b>plain</b>"}})",
               "application/json");
  test::TempDir assets;
  std::filesystem::create_directories(assets / "AgeSprite");
  {
    auto age = test::pngBytes(8, 8);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything can load it. Binary mode keeps the picture's bytes unchanged on every
    // platform.
    std::ofstream(assets / "AgeSprite/age_12.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(age.data()), static_cast<std::streamsize>(age.size()));
  }
  Startup s;
  StartupSettings::of(s.tw.world()).assetDir = assets.path();
  s.answerConfig(config(server.url("/logo.png"), server.url("/age.json")));
  std::shared_ptr<const Texture> delivered;
  // The callback writes to a local by reference, so settle() has to finish while `delivered` is
  // still in scope.
  s.channel().Init([&](std::shared_ptr<const Texture> t) { delivered = std::move(t); });
  s.settle();

  auto logo = s.channel().GetGameLoGo();
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->width, 64);
  EXPECT_EQ(logo->height, 32);
  // Compares pointers: the callback receives the same texture object that the getter returns, not
  // a second copy.
  EXPECT_EQ(delivered, logo);
  EXPECT_EQ(s.channel().GetAgeInfo(), "适合12岁以上 <b>plain</b>");
  auto ageTex = s.channel().GetAgeTex();
  ASSERT_TRUE(ageTex);
  EXPECT_EQ(ageTex->width, 8);
  // A second call returns the same object, so the picture is not loaded anew each time.
  EXPECT_EQ(s.channel().GetAgeTex(), ageTex);
}

TEST(Startup, FailedDownloadsLeaveThePreviousLogoAndAgeRating) {
  LocalHttpServer server;
  auto png = test::pngBytes(16, 16);
  server.serve("/logo.png", std::string(png.begin(), png.end()), "image/png");
  // No picture exists for age 99. The information text is still kept, while the texture stays
  // empty and the missing path is logged.
  server.serve("/age.json", R"({"result":1,"data":{"age":99,"info":"first"}})");
  server.serve("/html", "<html><body>Welcome</body></html>", "text/html");
  server.serve("/wrong-types", R"({"result":"one","data":{"age":"x"}})");
  server.serve("/huge.png", [] {
    auto p = test::pngBytes(1, 1);
    // The width of a PNG is big-endian at byte 16, after the 8-byte signature and the header
    // chunk's 4-byte length and 4-byte type. A width of 1 becomes 0x7f7f0001.
    p[16] = p[17] = 0x7f;  // claims a width of about two thousand million pixels
    return std::string(p.begin(), p.end());
  }(), "image/png");

  Startup s;
  s.answerConfig(config(server.url("/logo.png"), server.url("/age.json")));
  s.channel().Init();
  s.settle();
  auto logo = s.channel().GetGameLoGo();
  ASSERT_TRUE(logo);
  ASSERT_EQ(s.channel().GetAgeInfo(), "first");
  EXPECT_FALSE(s.channel().GetAgeTex());
  EXPECT_TRUE(s.tw.logged("图片加载失败，请检查路径-----AgeSprite/age_99"));

  struct Case {
    std::string logo, age;
  } cases[] = {
      {server.url("/missing.png"), server.url("/missing.json")},  // 404 pages
      {server.url("/html"), server.url("/html")},                 // HTML where a picture or JSON is due
      {server.url("/huge.png"), server.url("/wrong-types")},
      {"file:///etc/hostname", "file:///etc/hostname"},
  };
  for (auto& c : cases) {
    // Cleared for each case, so the failure message checked below must come from this round.
    s.tw.clearLog();
    s.answerConfig(config(c.logo, c.age));
    s.channel().Init();
    s.settle();
    // Pointer equality: the earlier texture object itself is still in place, not a new one of
    // equal size.
    EXPECT_EQ(s.channel().GetGameLoGo(), logo) << c.logo;
    EXPECT_EQ(s.channel().GetAgeInfo(), "first") << c.age;
    EXPECT_TRUE(s.tw.logged("----------游戏logo加载失败")) << c.logo;
  }
}

// The loading screen's objects: the compliance text, the logo and the two panels.
struct LoadingScreen {
  SceneObject* root;
  InitializeSDK* screen;
  Text* text;
  Image* logo;
  SceneObject* notice;
  SceneObject* loading;

  explicit LoadingScreen(World& w) {
    // Lives until the constructor returns, so it spans the creation of the objects and the
    // assignment of the screen's fields.
    auto batch = w.batch();
    root = w.createObject("Loading");
    text = w.createObject("Text", root)->addComponent<Text>();
    // Has no newline, so the loading test, which expects two, cannot pass on text that was never
    // replaced.
    text->setText("stale");
    logo = w.createObject("Logo", root)->addComponent<Image>();
    notice = w.createObject("Notice", root);
    loading = w.createObject("LoadingPanel", root);
    // Starts closed, so finding it active later shows that the screen opened it.
    loading->setActive(false);
    screen = root->addComponent<InitializeSDK>();
    screen->text = text;
    screen->logo = logo;
    screen->Notice = notice;
    screen->Loading = loading;
  }
};

TEST(Startup, LoadingScreenTellsThePluginShowsTextAndLogoAndClosesOnce) {
  LocalHttpServer server;
  auto png = test::pngBytes(40, 20);
  server.serve("/logo.png", std::string(png.begin(), png.end()), "image/png");
  Startup s;
  AppConfig cfg = config(server.url("/logo.png"));
  // A publication number selects the three-line text, hence the two newlines counted further down.
  cfg.CBWH = "P-1";
  s.answerConfig(cfg);
  // Drops the calls made while the fixture started, so the first send seen below belongs to the
  // loading screen.
  s.fake->clearCalls();
  LoadingScreen ls(s.tw.world());

  s.tw.stepFrames(1);  // start: cleared and hidden, the loading step waits a frame
  EXPECT_FALSE(ls.logo->object().activeSelf());
  EXPECT_FALSE(ls.notice->activeSelf());
  EXPECT_TRUE(s.fake->sends().empty());
  s.tw.stepFrames(1);
  ASSERT_FALSE(s.fake->sends().empty());
  EXPECT_EQ(s.fake->sends()[0], (std::vector<std::string>{"800", "800", "strNull"}));
  auto events = s.fake->callsTo("getGameProgress");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].args[0], "健康公告_展示和加载界面");
  EXPECT_EQ(events[0].args[1], "");
  EXPECT_TRUE(ls.loading->activeSelf());

  s.settle();
  EXPECT_EQ(static_cast<int>(std::count(ls.text->text().begin(), ls.text->text().end(), '\n')), 2);
  ASSERT_TRUE(ls.logo->object().activeSelf());
  ASSERT_TRUE(ls.logo->picture);
  EXPECT_EQ(ls.logo->picture->pivot, (vec2{0, 0}));
  EXPECT_EQ(ls.logo->picture->width, 40);
  // The timeline entry carries the size of the served picture, 40 by 20.
  EXPECT_NE(std::find(s.timeline.begin(), s.timeline.end(), "loading logo 40x20"), s.timeline.end());

  // The second disabling repeats the closing; "905" must still have been sent only once.
  ls.screen->setEnabled(false);
  ls.screen->setEnabled(true);
  ls.screen->setEnabled(false);
  s.tw.stepFrames(1);
  auto ids = s.fake->sentIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "905"), 1);
}

TEST(Startup, EmptyLogoAddressDownloadsNothingAndTheLogoStaysHidden) {
  Startup s;
  s.answerConfig(config(""));
  LoadingScreen ls(s.tw.world());
  s.tw.stepFrames(10);
  EXPECT_EQ(platform(s.tw.world()).http->running(), 0u);
  EXPECT_FALSE(ls.logo->object().activeSelf());
  EXPECT_FALSE(ls.logo->picture);
}

// The start-up as a device runs it: the loading screen is up, the plug-in answers with the
// handshake, the menu scene follows 5 s later and closing the loading screen sends "905".
TEST(Startup, HandshakeLeavesTheLoadingScreenForTheMenu) {
  Startup s;
  s.answerConfig(config());
  // The bridge splits this answer at the comma: 1 switches adiconbool on and 45 becomes
  // adicontimer, as checked below.
  s.fake->ready("155", "1,45");
  s.tw->registerScene("mainmenu", [](World& w) { w.createObject("MainMenuCanvas"); });
  LoadingScreen ls(s.tw.world());
  s.tw.stepFrames(3);
  EXPECT_EQ(s.tw->activeScene(), "");

  s.fake->sdkCall("801");
  // 4.9 s and then 0.2 s enclose the 5 s delay: no menu just before it, the menu at 5.1 s.
  s.tw.stepSeconds(4.9);
  EXPECT_NE(s.tw->activeScene(), "mainmenu");
  s.tw.stepSeconds(0.2);
  EXPECT_EQ(s.tw->activeScene(), "mainmenu");
  EXPECT_TRUE(s.tw->find("MainMenuCanvas"));
  EXPECT_FALSE(s.tw->find("Loading"));
  EXPECT_TRUE(s.sdk->adiconbool);
  EXPECT_EQ(s.sdk->adicontimer, 45);

  auto ids = s.fake->sentIds();
  // Gives the position of the first match, or ids.size() if the id was never sent.
  auto at = [&](const char* id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
  // Proves that "905" was sent. The two comparisons after it then also prove that "800" and "904"
  // were, since a missing id would give the largest position.
  ASSERT_LT(at("905"), static_cast<long>(ids.size()));
  EXPECT_LT(at("800"), at("904"));
  EXPECT_LT(at("904"), at("905"));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "905"), 1);
  // The channel manager survives the scene load.
  EXPECT_EQ(ChannelManager::Instance(s.tw.world()).GetGameName(), "Valkor");
  EXPECT_TRUE(s.tw->find(ChannelManager::kObjectName));
}

TEST(Startup, WithoutHandshakeTheLoadingScreenStays) {
  Startup s;
  s.answerConfig(config());
  s.tw->registerScene("mainmenu", [](World&) {});
  LoadingScreen ls(s.tw.world());
  // Four times the 5 s delay, so a menu load started without the handshake would have happened by
  // now.
  s.tw.stepSeconds(20);
  EXPECT_TRUE(s.tw->find("Loading"));
  auto ids = s.fake->sentIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "905"), 0);
}

}  // namespace
}  // namespace valkor
