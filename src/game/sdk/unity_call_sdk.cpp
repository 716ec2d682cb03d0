/*
 * Turns the game's requests into plug-in calls and routes the plug-in's later messages to the
 * callbacks waiting for them. Outgoing calls go through callPlugin or queryPlugin, which catch and
 * log failures. On the way back, reward codes run _closeUI, state answers take an entry of
 * listEvent, and images look up myEvent. The static functions find the live component through
 * Shared::Instance, so onCreate must have registered it before a callback can be stored on it.
 * Once "801" or ShowBanner starts the banner timer, onFrame queries the banner state at a period
 * the answers set.
 */
#include "game/sdk/unity_call_sdk.h"

#include <charconv>
#include <optional>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/audio.h"
#include "engine/ui_rect.h"
#include "platform/base64.h"
#include "platform/services.h"
#include "game/sdk/banner_manager.h"
#include "game/ui/pause_holds.h"

namespace valkor {

namespace {

// Log lines quote outside text up to this length.
constexpr size_t kLogClip = 256;

// Only for the log, as "id,a,b". The plug-in gets the folded arguments instead, so three or more
// values show up here and nowhere else.
std::string joinArgs(std::string_view id, const std::vector<std::string>& obj) {
  std::string s(id);
  for (auto& o : obj) {
    s += ',';
    s += o;
  }
  return s;
}

std::string clip(std::string_view s) {
  if (s.size() <= kLogClip) return std::string(s);
  return fmt::format("{}... ({} characters)", s.substr(0, kLogClip), s.size());
}

// A fixed ASCII set keeps the result independent of the locale and never takes a byte of a UTF-8
// character for a space.
std::string trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// "1"-"5" and "51"-"88", written in canonical decimal.
bool isRewardCode(std::string_view s) {
  if (s.size() == 1) return s[0] >= '1' && s[0] <= '5';
  if (s.size() != 2 || s[0] < '5' || s[0] > '8' || s[1] < '0' || s[1] > '9') return false;
  int n = (s[0] - '0') * 10 + (s[1] - '0');
  // The digit tests above let 50 to 89 through; this removes 50 and 89.
  return n >= 51 && n <= 88;
}

// A whole number of pixels, truncated toward zero; 0 for a coordinate that is not finite.
int whole(float v) {
  if (!std::isfinite(v)) return 0;
  // The limits are compared as double, which holds each 32-bit int exactly. Casting an
  // out-of-range float to int is undefined, so the clamp must come before the cast.
  double t = std::trunc(static_cast<double>(v));
  if (t < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (t > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(t);
}

// Null without a world, so the two call helpers below need only one check before they touch the
// log or the plug-in.
Platform* platformOf(World* w) { return w ? &platform(*w) : nullptr; }

void noBridge(std::string_view what) {
  if (World* w = World::currentOrNull())
    w->log().warning(fmt::format("no UnityCallSDK in the world; {} is dropped", what));
}

// One call of a plug-in function that returns nothing; failures are logged and swallowed. True
// when the call reached the plug-in.
bool callPlugin(World* w, std::string_view function, std::vector<std::string> args) {
  Platform* p = platformOf(w);
  if (!p) return false;
  if (!p->plugin) {
    w->log().error(std::string("not find java class") + UnityCallSDK::SDK_JAVA_CLASS);
    return false;
  }
  try {
    p->plugin->callStatic(UnityCallSDK::SDK_JAVA_CLASS, function, args);
    return true;
  } catch (const std::exception& e) {
    w->log().error(std::string("not find func ") + e.what());
  } catch (...) {
    w->log().error("not find func (unknown error)");
  }
  return false;
}

// One call of a plug-in function that returns a string; the empty string when it fails.
std::string queryPlugin(World* w, std::string_view function, std::vector<std::string> args,
                        std::string* failure = nullptr) {
  // Without a world the answer is empty and *failure stays untouched, so a caller that must tell
  // success from failure has to test the answer as well.
  Platform* p = platformOf(w);
  if (!p) return {};
  if (!p->plugin) {
    if (failure) *failure = std::string("not find java class") + UnityCallSDK::SDK_JAVA_CLASS;
    w->log().error(std::string("not find java class") + UnityCallSDK::SDK_JAVA_CLASS);
    return {};
  }
  try {
    return p->plugin->callStaticString(UnityCallSDK::SDK_JAVA_CLASS, function, args);
  } catch (const std::exception& e) {
    if (failure) *failure = e.what();
    w->log().error(std::string("not find func ") + e.what());
  } catch (...) {
    if (failure) *failure = "unknown error";
    w->log().error("not find func (unknown error)");
  }
  return {};
}

// The argument list most plug-in functions take: the id, then exactly two strings. ("800",
// {"800"}) becomes "800", "800", "strNull", and an empty list gives "strNull" twice.
std::vector<std::string> triple(std::string_view funcName, const std::vector<std::string>& obj) {
  auto [a1, a2] = UnityCallSDK::fold(obj);
  return {std::string(funcName), std::move(a1), std::move(a2)};
}

// A period in seconds: a finite, non-negative decimal number.
std::optional<double> parseSeconds(std::string_view text) {
  std::string t = trim(text);
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars stops at the first character it can't use, so the end test rejects "30s". It also
  // accepts "inf" and "nan", which isfinite turns away.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v) || v < 0)
    return std::nullopt;
  return v;
}

// A whole positive number of seconds.
std::optional<int> parsePositive(std::string_view text) {
  std::string t = trim(text);
  int v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // "30.5" stops at the dot and is rejected, as is a number too large for int, which from_chars
  // reports through ec.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || v <= 0) return std::nullopt;
  return v;
}

}  // namespace

// Returns a reference and so has no answer for a missing world; call it only while a world is
// current. Instance() below covers the other case with null.
UnityCallSDK::Shared& UnityCallSDK::shared() { return World::current()->state<Shared>(); }

UnityCallSDK* UnityCallSDK::Instance() {
  World* w = World::currentOrNull();
  return w ? w->state<Shared>().Instance.get() : nullptr;
}

// ---- answers ----

std::pair<std::string, std::string> UnityCallSDK::fold(const std::vector<std::string>& obj) {
  if (obj.size() == 1) return {obj[0], "strNull"};
  if (obj.size() == 2) return {obj[0], obj[1]};
  return {"strNull", "strNull"};
}

bool UnityCallSDK::isReady(std::string_view answer) {
  // Without a comma, find gives npos and the whole answer is compared. "1" and "1,30" are ready;
  // "10" and the empty answer of a failed query are not.
  return answer.substr(0, answer.find(',')) == "1";
}

std::string UnityCallSDK::field(std::string_view answer, size_t i) {
  size_t start = 0;
  for (size_t k = 0; k < i; ++k) {
    size_t comma = answer.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  // For "1,30" and i = 1, start is 2 and the result is "30". In the last field find gives npos,
  // and npos - start still exceeds what is left, so substr stops at the end.
  return std::string(answer.substr(start, answer.find(',', start) - start));
}

// ---- outgoing primitives ----

bool UnityCallSDK::U3dCallSDK(std::string_view funcName, const std::vector<std::string>& obj) {
  World* w = World::currentOrNull();
  if (!w) return false;
  w->log().info(joinArgs(funcName, obj));
  return callPlugin(w, "U3dCallIOS", triple(funcName, obj));
}

std::string UnityCallSDK::U3dCallSDKReturnString(std::string_view funcName,
                                                 const std::vector<std::string>& obj) {
  return queryPlugin(World::currentOrNull(), "U3dCallIOSBackString", triple(funcName, obj));
}

void UnityCallSDK::U3dCallFireBase(std::string_view id, std::string_view parameter,
                                   const std::vector<std::string>& obj) {
  World* w = World::currentOrNull();
  if (!w) return;
  w->log().info(joinArgs(id, obj));
  auto [a1, a2] = fold(obj);
  callPlugin(w, "getGameProgress", {std::string(id), std::string(parameter), a1, a2, "strNull"});
}

void UnityCallSDK::OnlyMsgCallSDK(std::string_view id, const std::vector<std::string>& obj) {
  callPlugin(World::currentOrNull(), "U3dCallAdListener", triple(id, obj));
}

void UnityCallSDK::SendQueryStateID(const std::string& _id, GetStateFunc _callBackEvent) {
  World* w = World::currentOrNull();
  if (!w) return;
  // Stored before the query goes out, so an answer delivered during the call already finds its
  // callback. After a failed query the entry stays until a new query for the id replaces it.
  w->state<Shared>().listEvent[_id] = std::move(_callBackEvent);
  std::string failure;
  (void)queryPlugin(w, "getAndRe", {_id, "", ""}, &failure);
  // The returned string is dropped because the real answer arrives through ThreadGetState; only
  // failure tells whether the query went wrong.
  if (!failure.empty()) w->log().error("发送查询状态id 出错 " + failure);
}

std::string UnityCallSDK::U3dCallSDKReturnid(std::string_view funcName,
                                             const std::vector<std::string>& obj) {
  return queryPlugin(World::currentOrNull(), "getAndRe", triple(funcName, obj));
}

std::string UnityCallSDK::U3dCallSDKReturnTestStatus(std::string_view funcName,
                                                     const std::vector<std::string>& obj) {
  return queryPlugin(World::currentOrNull(), "U3dCallSDKBackStatus", triple(funcName, obj));
}

void UnityCallSDK::U3dTestReport(std::string_view funcName, const std::vector<std::string>& obj) {
  World* w = World::currentOrNull();
  if (!w) return;
  w->log().info(joinArgs(funcName, obj));
  callPlugin(w, "TestReport", triple(funcName, obj));
}

// Holds just three fields. The other fields of AppConfig are absent from the text and keep their
// defaults when it is read as a record.
std::string UnityCallSDK::fallbackAppConfig() {
  ordered_json j = ordered_json::object();
  j["CPID"] = VALKOR_FALLBACK_CPID;
  j["APPID"] = VALKOR_FALLBACK_APPID;
  j["OAID"] = VALKOR_FALLBACK_OAID;
  return j.dump();
}

std::string UnityCallSDK::U3dCallIOSBackAppIdCpId() {
  World* w = World::currentOrNull();
  std::string failure;
  std::string answer = queryPlugin(w, "U3dCallIOSBackAppIdCpId", {}, &failure);
  if (failure.empty() && !answer.empty()) return answer;
  // An empty answer is what a process without the plug-in gets: the same as a failed call.
  if (w) w->log().error(failure.empty() ? "application configuration: empty answer" : failure);
  return fallbackAppConfig();
}

// ---- composite operations ----

void UnityCallSDK::U3dCallSDKForAD(std::string_view funcName) {
  U3dCallSDK(funcName, {std::string(funcName)});
}

bool UnityCallSDK::U3dCallSDKAction(std::function<void()> closeUI, std::string_view funcName) {
  World* w = World::currentOrNull();
  if (!w) return false;
  UnityCallSDK* sdk = Instance();
  if (!sdk) {
    noBridge("the reward");
    return false;
  }
  audio(*w).masterVolume = 0;
  // The reward is stored before the call, so a plug-in that answers within the call finds it.
  // Storing it replaces a reward still pending from an earlier advertisement.
  sdk->_closeUI = std::move(closeUI);
  std::vector<std::string> obj{std::string(funcName)};
  w->log().info(joinArgs(funcName, obj));
  if (callPlugin(w, "U3dCallIOS", triple(funcName, obj))) return true;
  // The advertisement never showed: no reward will come, the sound comes back.
  sdk->_closeUI = nullptr;
  audio(*w).masterVolume = 1;
  return false;
}

void UnityCallSDK::U3dAction(std::function<void()> closeUI) {
  if (UnityCallSDK* sdk = Instance())
    sdk->_closeUI = std::move(closeUI);
  else
    noBridge("the reward");
}

void UnityCallSDK::ShowGeneralInterstitial(std::string_view adsId) {
  // The same id serves both calls: first as a query for readiness, then as the order to show.
  if (isReady(U3dCallSDKReturnString(adsId, {}))) U3dCallSDK(adsId, {});
}

void UnityCallSDK::Loading(std::function<void()> _Action) {
  if (UnityCallSDK* sdk = Instance())
    sdk->LoadingAction = std::move(_Action);
  else
    noBridge("the loading action");
  U3dCallSDK("113", {});
}

void UnityCallSDK::SendGetImageID(const std::string& id, ShowImage showImageFunc) {
  if (UnityCallSDK* sdk = Instance())
    sdk->myEvent[id] = std::move(showImageFunc);
  else
    noBridge("the image callback");
  U3dCallSDK(id, {});
}

void UnityCallSDK::ShowAds(std::string_view ads, Image* icon, Image* btn,
                           std::string_view sceneStage) {
  World* w = World::currentOrNull();
  if (!w) return;
  UnityCallSDK* sdk = Instance();
  // Cleared first, so if the placement fails below, messages "150" and "126" have no earlier icon
  // left to switch.
  if (sdk) sdk->bannerIcon = nullptr;
  RectTransform* rect = icon ? icon->rect() : nullptr;
  if (!rect) {
    w->log().error(fmt::format("ShowAds {}: no image rectangle to place the advertisement on", ads));
    return;
  }
  const float screenHeight = canvasScreen(*w).height;

  std::array<vec2, 4> c = rect->screenCorners();
  // Screen y grows upward here, while the plug-in measures from the top, so y is the height minus
  // the top edge. On a screen 1080 high, an icon from (100, 200) to (400, 300) gives width 300,
  // height 100, x 100 and y 780.
  AdsJson info;
  info.width = whole(c[2].x - c[0].x);
  info.height = whole(c[2].y - c[0].y);
  info.x = whole(c[1].x);
  info.y = whole(screenHeight - c[1].y);
  info.scene_name = std::string(sceneStage);
  std::string infoText = toJsonText(info);

  // Stays empty without a button rectangle. The show call then passes "" as its second value, not
  // "strNull", because fold still receives two values.
  std::string infoBtn;
  AdsJsonBtn infoB;
  std::array<vec2, 4> cb{};
  RectTransform* btnRect = btn ? btn->rect() : nullptr;
  if (btnRect) {
    cb = btnRect->screenCorners();
    infoB.btn_width = whole(cb[2].x - cb[0].x);
    infoB.btn_height = whole(cb[2].y - cb[0].y);
    infoB.btn_x = whole(cb[1].x);
    infoB.btn_y = whole(screenHeight - cb[1].y);
    infoB.btn_alpha = 1;
    infoB.btn_name = btn->sprite;
    infoB.btn_isscale = false;
    infoBtn = toJsonText(infoB);
    w->log().info("infoBtn---------------------------" + infoBtn);
  }
  // Recorded before the readiness query, so the bridge keeps this icon and its geometry even when
  // the advertisement is not ready. Without a button the previous button values remain.
  if (sdk) {
    sdk->bannerIcon = icon;
    sdk->corners = c;
    sdk->adsJson = info;
    if (btnRect) {
      sdk->cornersBtn = cb;
      sdk->adsJsonBtn = infoB;
    }
  }

  if (!isReady(U3dCallSDKReturnString(ads, {std::string(ads)}))) return;
  U3dCallSDK(ads, {infoText, infoBtn});
}

// ---- banner timer ----

void UnityCallSDK::DelayBanner() {
  if (duplicate_) return;
  startRoutine(showBannerNextFrame());
}

// Waits one frame before starting the timer, so the frame that asks for the banner doesn't also
// query it.
Routine UnityCallSDK::showBannerNextFrame() {
  co_await nextFrame();
  ShowBanner();
}

void UnityCallSDK::ShowBanner() {
  if (UnityCallSDK* sdk = Instance()) sdk->bannerState = 0;
}

void UnityCallSDK::onFrame() {
  if (duplicate_ || bannerState != 0) return;
  double now = world().time().realtimeSinceStartup;
  // With lastInterval 100 and updateInterval 30 the next query leaves on the first frame past 130.
  // The initial period of 0 lets the first query out without a wait.
  if (!(now > lastInterval + updateInterval)) return;
  // Advanced when the query is sent, not when it is answered, so an unanswered query is simply
  // repeated one period later.
  lastInterval = now;
  // Chosen anew for each query; Banner reads it when the answer arrives to decide how to show.
  bannerId = world().find("MainMenuCanvas") ? "126" : "104";
  // The callback waits in the world's shared state and can outlive this component, so it holds a
  // Ref and checks it before use.
  Ref<UnityCallSDK> self(this);
  SendQueryStateID(bannerId, [self](const Data& d) {
    if (UnityCallSDK* sdk = self.get()) sdk->Banner(d);
  });
}

// States "1" and "3" show the banner. The period is read from the answer in any state, so the
// plug-in can change the pace while nothing is shown.
void UnityCallSDK::Banner(const Data& data) {
  if (data.state == "1" || data.state == "3") {
    if (bannerId == "104") {
      if (BannerManager* bm = BannerManager::Instance())
        ShowAds("104", bm->banner.get(), bm->bannerBtn.get(), "Stage_Top_Banner");
      else
        world().log().warning("top banner: no BannerManager in the scene");
    } else {
      U3dCallSDK(bannerId, {});
    }
  }
  if (auto s = parseSeconds(data.timeInterval))
    updateInterval = *s;
  else
    world().log().warning("banner state: timeInterval \"" + clip(data.timeInterval) +
                          "\" is not a number of seconds; the period stays");
}

// ---- incoming messages ----

void UnityCallSDK::describe(Ops<UnityCallSDK>& ops) {
  // These strings are the names the plug-in addresses its messages to; renaming one cuts off its
  // handler.
  ops.message("SDKCallU3D", &UnityCallSDK::SDKCallU3D);
  ops.message("ThreadGetState", &UnityCallSDK::ThreadGetState);
  ops.message("GetImageBytes", &UnityCallSDK::GetImageBytes);
  ops.message("GetCompanyName", &UnityCallSDK::GetCompanyName);
}

void UnityCallSDK::onCreate() {
  auto& s = world().state<Shared>();
  if (s.Instance && s.Instance.get() != this) {
    // Set before the destroy call, so the frame and message handlers return early for as long as
    // the copy still exists.
    duplicate_ = true;
    // The copy goes with its object, unless that object carries the bridge itself.
    if (&s.Instance->object() == &object())
      world().destroy(this);
    else
      world().destroy(&object());
    return;
  }
  s.Instance = this;
  // DelayLoad changes the scene, and the bridge must survive that to keep its callbacks and go on
  // receiving messages.
  world().dontDestroyOnLoad(&object());
  // Plug-in messages are addressed to the object by this name, so it is set whatever the scene
  // called it.
  object().name = kObjectName;
}

void UnityCallSDK::SDKCallU3D(const std::string& s) {
  if (duplicate_) return;
  // Restores the sound muted by U3dCallSDKAction on any message, even one whose code has no branch
  // below.
  audio(world()).masterVolume = 1;
  world().log().info("收到返回信息>>>>>>>>>>" + clip(s));
  Shared& sh = world().state<Shared>();

  if (s == "150") {
    if (BannerManager* bm = BannerManager::Instance()) bm->setBannerShown(false);
    if (Image* icon = bannerIcon.get()) icon->setEnabled(false);
  } else if (s == "126") {
    if (Image* icon = bannerIcon.get()) icon->setEnabled(true);
  } else if (s == "104") {
    if (BannerManager* bm = BannerManager::Instance()) bm->setBannerShown(true);
  } else if (isRewardCode(s)) {
    // Taken out and cleared before it runs, so a reward that starts another advertisement can
    // store its own callback without losing it afterwards.
    auto reward = std::move(_closeUI);
    _closeUI = nullptr;
    if (reward) reward();
  } else if (s == "801") {
    handshake801();
  } else if (s == "802") {
    handshake802();
  } else if (s == "107") {
    zhezhao = false;
    auto ended = std::move(exitAdEnded);
    exitAdEnded = nullptr;
    if (ended) ended();
  } else if (s == "102") {
    std::string f = field(U3dCallSDKReturnString("109", {"109"}), 0);
    // Unlike isReady, this accepts "0" as well as "1"; the empty answer of a failed query shows
    // nothing.
    if (f == "0" || f == "1") U3dCallSDK("109", {"109"});
  } else if (s == "106") {
    // The advertisement closed: its pause ends, the game's own screens keep theirs.
    PauseHolds::of(world()).releaseAdvertisements(world());
  } else if (s == "113") {
    // Runs a copy and leaves LoadingAction in place: a later "113" runs it again, and the action
    // may replace the member while it runs.
    if (auto action = LoadingAction) action();
  } else if (s == "115") {
    // After a death only the tip is hidden and the flag cleared; the advertisement's pause hold is
    // not released in this branch. Otherwise "115" ends the pause just as "106" does.
    if (sh.isDead) {
      if (SceneObject* tip = sh.loadADTip.get()) tip->setActive(false);
      sh.isDead = false;
    } else {
      PauseHolds::of(world()).releaseAdvertisements(world());
    }
  }
  // "151", "152", "153", "105" and every other code: nothing further.
}

// Works once per world: askChannel sets alreadyLoad, so whichever handshake comes first shuts out
// later ones. The delayed steps run on real time, so a game pause doesn't hold them up: "500"
// after 1 s, "103" after 3 s, the menu after 5 s.
void UnityCallSDK::handshake801() {
  Shared& sh = world().state<Shared>();
  if (sh.alreadyLoad) return;
  callLater(3.0, &UnityCallSDK::DelayCallKaiPing, Clock::Real);
  callLater(1.0, &UnityCallSDK::DelayCall, Clock::Real);
  U3dCallSDK("904", {});
  bannerState = 0;
  // Counts the banner period from now instead of from the start of the program.
  lastInterval = world().time().realtimeSinceStartup;

  std::string icon = U3dCallSDKReturnString("155", {"155"});
  if (field(icon, 0) == "1") {
    adiconbool = true;
    // A missing, unparsable or non-positive period falls back to 30 s so start-up completes.
    adicontimer = parsePositive(field(icon, 1)).value_or(30);
  } else {
    adiconbool = false;
  }
  sh.finishInitialize = true;
  askChannel();
  callLater(5.0, &UnityCallSDK::DelayLoad, Clock::Real);
}

// The shorter start: no "103" call, no banner timer and no icon query, and finishInitialize is
// left as it was. The menu loads after 2 s instead of 5.
void UnityCallSDK::handshake802() {
  Shared& sh = world().state<Shared>();
  if (sh.alreadyLoad) return;
  callLater(1.0, &UnityCallSDK::DelayCall, Clock::Real);
  askChannel();
  U3dCallSDK("904", {});
  callLater(2.0, &UnityCallSDK::DelayLoad, Clock::Real);
}

void UnityCallSDK::askChannel() {
  // Compares the whole answer, not its first field, so extra fields or a failed query give false.
  isvivo = U3dCallSDKReturnString("600", {"600"}) == "9488";
  // Both handshakes rely on this line to mark start-up as done; without it, a repeated message
  // would schedule the menu load again.
  world().state<Shared>().alreadyLoad = true;
}

void UnityCallSDK::DelayCallKaiPing() { U3dCallSDKForAD("103"); }
void UnityCallSDK::DelayCall() { U3dCallSDK("500", {}); }
void UnityCallSDK::DelayLoad() { world().loadScene("mainmenu"); }

void UnityCallSDK::ThreadGetState(const std::string& message) {
  if (duplicate_) return;
  std::string why;
  auto data = parseRecord<Data>(message, &why);
  if (!data) {
    world().log().error("异步查询状态 出错: malformed answer (" + why + ") ignored: " + clip(message));
    return;
  }
  auto& pending = world().state<Shared>().listEvent;
  auto it = pending.find(data->id);
  // An answer finds no entry when its id was never asked for or was already answered, so a
  // repeated answer is logged and runs nothing.
  if (it == pending.end()) {
    world().log().error("异步查询状态 出错 " + clip(data->id));
    return;
  }
  // Removed before the call, so a callback that asks again for its id keeps its new query.
  GetStateFunc callback = std::move(it->second);
  pending.erase(it);
  if (callback) callback(*data);
}

void UnityCallSDK::GetImageBytes(const std::string& getMessage) {
  if (duplicate_) return;
  world().log().info(clip(getMessage));
  std::string why;
  auto msg = parseRecord<ImageMessage>(getMessage, &why);
  if (!msg) {
    world().log().error("接收广告图片出错: malformed message (" + why + ") ignored");
    return;
  }
  // Only the incoming id is trimmed, so the id given to SendGetImageID must have no surrounding
  // spaces to match.
  std::string id = trim(msg->id);
  auto bytes = base64Decode(msg->image);
  if (!bytes) {
    world().log().error("接收广告图片出错: the image of " + clip(id) + " is not Base64; ignored");
    return;
  }
  // find, unlike the index operator, adds no empty entry for an unknown id.
  auto it = myEvent.find(id);
  if (it == myEvent.end() || !it->second) {
    world().log().error("接收广告图片出错 " + clip(id));
    return;
  }
  // A copy, because the callback may register a new one for the same id and so overwrite the
  // stored function while it runs. The entry stays, so later images for the id reach it too.
  ShowImage show = it->second;
  show(*bytes, trim(msg->title), trim(msg->message), trim(msg->adRPB));
}

void UnityCallSDK::GetCompanyName(const std::string& text) {
  if (duplicate_) return;
  companyName = text;
}

}  // namespace valkor
