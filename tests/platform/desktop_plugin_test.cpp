// The desktop stand-in: its configuration, the messages it sends on real time, its analytics
// file and its timeline lines.

#include <fstream>

#include <gtest/gtest.h>

#include "platform/desktop_plugin.h"
#include "platform/services.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace valkor {
namespace {

using test::TempDir;
using test::TestWorld;

// Calls must name this class; the query test shows that another name throws.
constexpr const char* kClass = "com.quillmoor.sdk.U3dPlugin";

// Stands where the bridge stands and notes every message with the real time it arrived.
class MessageRecorder : public Component {
  VALKOR_COMPONENT(MessageRecorder, Component)
 public:
  struct Got {
    std::string operation, arg;
    // Real time rather than game time, because the fixture stops game time and each message would
    // otherwise be stamped 0.
    double at;
  };
  std::vector<Got> got;
  void note(std::string op, const std::string& arg) {
    got.push_back({std::move(op), arg, world().time().realtimeSinceStartup});
  }
  void SDKCallU3D(const std::string& a) { note("SDKCallU3D", a); }
  void ThreadGetState(const std::string& a) { note("ThreadGetState", a); }
  void GetImageBytes(const std::string& a) { note("GetImageBytes", a); }
  void GetCompanyName(const std::string& a) { note("GetCompanyName", a); }
  // Binds the message names to their handlers. The strings must match the operation names the
  // plugin sends, and each handler passes the same name to note() so that tests can compare it.
  static void describe(Ops<MessageRecorder>& ops) {
    ops.message("SDKCallU3D", &MessageRecorder::SDKCallU3D);
    ops.message("ThreadGetState", &MessageRecorder::ThreadGetState);
    ops.message("GetImageBytes", &MessageRecorder::GetImageBytes);
    ops.message("GetCompanyName", &MessageRecorder::GetCompanyName);
  }
};

// Sets up a paused world with a recorder and an installed plugin. Tests step tw to let time pass,
// call plugin directly, and read what arrived from rec->got.
struct StandIn {
  explicit StandIn(DesktopPluginConfig c = {}) {
    plugin = std::make_shared<DesktopPlugin>(std::move(c));
    // The plugin addresses its messages to an object by name. The tests using this fixture leave
    // the configured target at its default, so this name has to agree with it. The recorder is in
    // place before the plugin is installed, so no early message can miss it.
    rec = tw->createObject("UnityCallSDK")->addComponent<MessageRecorder>();
    tw->time().timeScale = 0;  // the game is paused: the stand-in runs on real time
    installPlugin(tw.world(), plugin);
  }
  // Declared first and so destroyed last, after this struct has let go of its plugin reference.
  TestWorld tw;
  std::shared_ptr<DesktopPlugin> plugin;
  // A plain pointer to a component added to an object in tw; it is not deleted here and must not
  // be used once tw is gone.
  MessageRecorder* rec;
};

TEST(DesktopPlugin, TheShippedConfigurationLoads) {
  std::string error;
  auto c = DesktopPluginConfig::load(std::string(VALKOR_DATA_DIR) + "/plugin_standin.json", &error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->className, kClass);
  EXPECT_EQ(c->target, "UnityCallSDK");
  // Either code is accepted, so the shipped file can switch between them without breaking this
  // test.
  EXPECT_TRUE(c->handshake == "801" || c->handshake == "802");
  EXPECT_TRUE(c->rewarded.count("58"));
}

TEST(DesktopPlugin, TheProgramsStandInIsBuiltFromFileOptionsAndAnalyticsFile) {
  TempDir dir;
  { std::ofstream(dir / "standin.json") << R"({"handshake": "801", "adSeconds": 1})"; }
  std::string error;
  // The option wins over the file, so 802 replaces the file's 801, while adSeconds, which the
  // options leave unset, keeps the file's value of 1.
  auto p = makeDesktopPlugin(dir / "standin.json", {.handshake = "802"}, dir / "events.jsonl", &error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->config().handshake, "802");
  EXPECT_EQ(p->config().adSeconds, 1.0);
  // Each of the three inputs can fail the build on its own: a file that does not exist, an option
  // that does not parse, and an analytics path in a directory that does not exist.
  EXPECT_FALSE(makeDesktopPlugin(dir / "missing.json", {}, {}, &error));
  EXPECT_FALSE(makeDesktopPlugin(dir / "standin.json", {.ready = "x"}, {}, &error));
  EXPECT_FALSE(makeDesktopPlugin(dir / "standin.json", {}, dir / "no-dir" / "e.jsonl", &error));
  EXPECT_FALSE(error.empty());
}

TEST(DesktopPlugin, InvalidConfigurationsAreReported) {
  // Covers text that is not a JSON object, values of the wrong type or out of range, and a
  // misspelt key. The last one, adSecond, shows that unknown keys are errors here, so a typing
  // mistake cannot silently leave a default in force.
  const char* cases[] = {
      "",
      "[]",
      R"({"handshake": "803"})",
      R"({"adSeconds": -1})",
      R"({"adSeconds": "2"})",
      R"({"ready": ["55", 56]})",
      R"({"ready": "some"})",
      R"({"answers": {"abc": "1"}})",
      R"({"rewarded": "58"})",
      R"({"state": {"state": 1}})",
      R"({"images": {"155": {"image": 5}}})",
      R"({"adSecond": 2})",
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(DesktopPluginConfig::fromJsonText(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // The error pointer is optional; passing null only gives up the message.
  EXPECT_FALSE(DesktopPluginConfig::load("/nonexistent/standin.json", nullptr));
}

TEST(DesktopPlugin, AFileErrorNamesTheFileAndTheField) {
  TempDir dir;
  // The second entry is the path expected inside the message. Nested fields are joined with dots,
  // and map keys appear in brackets and quotes, as in images["155"].adRPB.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"adSeconds": -1})", "adSeconds"},
      {R"({"state": {"act": 0}})", "state.act"},
      {R"({"images": {"155": {"adRPB": []}}})", "images[\"155\"].adRPB"},
      {R"({"closeMessages": {"1x": "106"}})", "closeMessages"},
      {R"({"adSecond": 2})", "adSecond"},
  };
  for (auto [text, fieldName] : cases) {
    { std::ofstream(dir / "standin.json") << text; }
    std::string error;
    EXPECT_FALSE(DesktopPluginConfig::load(dir / "standin.json", &error)) << text;
    EXPECT_NE(error.find((dir / "standin.json").string()), std::string::npos) << error;
    EXPECT_NE(error.find(fieldName), std::string::npos) << error;
  }
}

TEST(DesktopPlugin, OptionsOverrideTheConfigurationOrLeaveItUntouched) {
  DesktopPluginConfig c;
  std::string error;
  // The ready list is split at commas into a set and switches allReady off, since otherwise the
  // list would have no effect. The word none stands for an empty handshake.
  ASSERT_TRUE(applyOptions(c, {.ready = "55,58", .adSeconds = 0.25, .handshake = "none"}, &error));
  EXPECT_FALSE(c.allReady);
  EXPECT_EQ(c.ready, (std::set<std::string>{"55", "58"}));
  EXPECT_EQ(c.adSeconds, 0.25);
  EXPECT_EQ(c.handshake, "");

  DesktopPluginConfig before = c;
  // Each entry sets one bad option. An empty ready text counts as a given but invalid option, not
  // as an option left out.
  for (DesktopPluginOptions bad : {DesktopPluginOptions{.ready = "55,x"},
                                   DesktopPluginOptions{.ready = ""},
                                   DesktopPluginOptions{.adSeconds = 1e9},
                                   DesktopPluginOptions{.handshake = "800"}}) {
    error.clear();
    EXPECT_FALSE(applyOptions(c, bad, &error));
    EXPECT_FALSE(error.empty());
    // A refused option leaves the earlier values in place.
    EXPECT_EQ(c.ready, before.ready);
    EXPECT_EQ(c.adSeconds, before.adSeconds);
  }
}

TEST(DesktopPlugin, HandshakeAndAdvertisementsRunOnRealTimeWhilePaused) {
  DesktopPluginConfig c;
  c.handshake = "802";
  c.handshakeDelay = 0.5;
  c.adSeconds = 2;
  c.allReady = false;
  c.ready = {"58", "105"};
  // 59 is rewarded but missing from ready, and 105 is ready but not rewarded, so the two settings
  // are tested apart from each other.
  c.rewarded = {"58", "59"};
  c.closeMessages = {{"105", "106"}};
  c.companyName = "Desk";
  StandIn s(c);

  // Stops at 0.45 s, just short of the 0.5 s handshake delay; the next step reaches 0.55 s.
  s.tw.stepSeconds(0.45);
  EXPECT_TRUE(s.rec->got.empty());
  s.tw.stepSeconds(0.1);
  ASSERT_EQ(s.rec->got.size(), 2u);
  // The company name arrives ahead of the handshake code.
  EXPECT_EQ(s.rec->got[0].operation, "GetCompanyName");
  EXPECT_EQ(s.rec->got[1].arg, "802");
  // Emptied so that the indexes below count only the advertisement messages.
  s.rec->got.clear();

  s.plugin->callStatic(kClass, "U3dCallIOS", {"58", "58", "strNull"});
  s.plugin->callStatic(kClass, "U3dCallIOS", {"59", "59", "strNull"});  // not ready: no reward
  // 105 earns no reward, but closeMessages maps it to 106, which is what arrives when it closes.
  s.plugin->callStatic(kClass, "U3dCallIOS", {"105", "strNull", "strNull"});
  double shown = s.tw->time().realtimeSinceStartup;
  // 1.9 s is still inside the 2 s advertisement; the following 0.2 s passes its end.
  s.tw.stepSeconds(1.9);
  EXPECT_TRUE(s.rec->got.empty());
  s.tw.stepSeconds(0.2);
  ASSERT_EQ(s.rec->got.size(), 2u);
  EXPECT_EQ(s.rec->got[0].arg, "58");
  EXPECT_EQ(s.rec->got[1].arg, "106");
  // The tolerance is one frame at 30 frames per second, because a message can only arrive on a
  // frame step.
  EXPECT_NEAR(s.rec->got[0].at - shown, 2.0, 1.0 / 30);
  // Game time has not moved, so the delays above cannot have been measured with it.
  EXPECT_EQ(s.tw->time().time, 0.0);
}

TEST(DesktopPlugin, QueriesAnswerFromTheConfiguration) {
  DesktopPluginConfig c;
  // No handshake is sent, which leaves the getAndRe reply as the only recorded message.
  c.handshake = "";
  c.allReady = true;
  c.answers = {{"155", "1,45"}, {"600", "9488"}};
  c.timeInterval = "12";
  c.appConfig = {{"CPID", "1234"}, {"OAID", "abcdef0123456789"}};
  StandIn s(c);
  // 58 has no entry in answers, so its "1" comes from allReady. 155 and 600 return their
  // configured texts unchanged.
  EXPECT_EQ(s.plugin->callStaticString(kClass, "U3dCallIOSBackString", {"58", "strNull", "strNull"}), "1");
  EXPECT_EQ(s.plugin->callStaticString(kClass, "U3dCallIOSBackString", {"155", "155", "strNull"}), "1,45");
  EXPECT_EQ(s.plugin->callStaticString(kClass, "U3dCallIOSBackString", {"600", "600", "strNull"}), "9488");
  EXPECT_EQ(s.plugin->callStaticString(kClass, "U3dCallIOSBackAppIdCpId", {}),
            R"({"CPID":"1234","OAID":"abcdef0123456789"})");

  // The answer of interest is not the returned string but a ThreadGetState message, which needs a
  // frame step to be seen. It repeats the id 104 and the configured interval of 12.
  s.plugin->callStaticString(kClass, "getAndRe", {"104", "", ""});
  s.tw.stepFrames(1);
  ASSERT_EQ(s.rec->got.size(), 1u);
  EXPECT_EQ(s.rec->got[0].operation, "ThreadGetState");
  EXPECT_EQ(s.rec->got[0].arg,
            R"({"id":"104","state":"1","timeInterval":"12","totalClickTime":"0","act":"0"})");

  EXPECT_THROW(s.plugin->callStatic("other.Class", "U3dCallIOS", {"1"}), std::exception);
  EXPECT_THROW(s.plugin->callStaticString(kClass, "noSuchMethod", {}), std::exception);
}

TEST(DesktopPlugin, AnalyticsEventsAreAppendedAsJsonLines) {
  TempDir dir;
  auto file = dir / "events.jsonl";
  { std::ofstream(file) << "{\"earlier\":true}\n"; }
  DesktopPluginConfig c;
  c.handshake = "";
  StandIn s(c);
  std::string error;
  ASSERT_TRUE(s.plugin->openAnalytics(file, &error)) << error;
  // Moves real time forward so that the event's time field has a value other than zero to check.
  s.tw.stepSeconds(0.5);
  s.plugin->callStatic(kClass, "getGameProgress", {"level_begin", "easy", "strNull", "strNull", "strNull"});
  s.plugin->callStatic(kClass, "getGameProgress", {"主界面", "", "a b", "strNull", "strNull"});

  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // One line from before plus two events: opening the file appends instead of truncating. The file
  // is read while the plugin still exists, so the events must already have reached it when the
  // calls return.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "{\"earlier\":true}");
  auto first = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(first["event"], "level_begin");
  EXPECT_EQ(first["parameter"], "easy");
  // The first two arguments become event and parameter, and the remaining three go into values in
  // their order.
  EXPECT_EQ(first["values"], nlohmann::json::array({"strNull", "strNull", "strNull"}));
  EXPECT_NEAR(first["time"].get<double>(), 0.5, 1.0 / 30);
  EXPECT_EQ(nlohmann::json::parse(lines[2])["event"], "主界面");

  EXPECT_FALSE(s.plugin->openAnalytics(dir / "missing-dir" / "x.jsonl", &error));
  EXPECT_FALSE(error.empty());
}

TEST(DesktopPlugin, TheObserverSeesEveryExchangeAsATimelineLine) {
  DesktopPluginConfig c;
  c.handshake = "801";
  // With no delay the handshake is sent within the single frame stepped below.
  c.handshakeDelay = 0;
  c.appConfig = {{"OAID", "abcdef0123456789"}};
  StandIn s(c);
  std::vector<std::string> lines;
  // The lambda captures lines by reference, so the observer is usable only while this vector
  // exists.
  s.plugin->setObserver([&](const PluginEvent& e) { lines.push_back(timelineText(e)); });
  s.tw.stepFrames(1);
  s.plugin->callStatic(kClass, "U3dCallIOS", {"126", R"({"width":3, "x":1})", ""});
  s.plugin->callStaticString(kClass, "U3dCallIOSBackString", {"58", "strNull", "strNull"});
  s.plugin->callStatic(kClass, "getGameProgress", {"level_begin", "", "strNull", "strNull", "strNull"});
  s.plugin->callStaticString(kClass, "U3dCallIOSBackAppIdCpId", {});
  // Plain arguments are printed bare, while empty ones and those with spaces or quotes are quoted
  // and escaped. A query's result follows an arrow, as in "-> 1", but the line for
  // U3dCallIOSBackAppIdCpId carries no result, so the configured OAID does not show up in it.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "plugin SDKCallU3D 801",
                       R"(sdk U3dCallIOS 126 "{\"width\":3, \"x\":1}" "")",
                       "sdk U3dCallIOSBackString 58 strNull strNull -> 1",
                       R"(event level_begin "")",
                       "sdk U3dCallIOSBackAppIdCpId",
                   }));
}

}  // namespace
}  // namespace valkor
