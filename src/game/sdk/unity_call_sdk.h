#pragma once
// The only door between the game and the platform's advertising and analytics plug-in.
// Calls go out as a plug-in function name plus a placement or event id and two argument strings;
// answers come back as a string, or later as a message to the scene object "UnityCallSDK".
//
// A call that fails (no plug-in, a missing function, an error inside it) is caught here and
// logged; a query that fails answers the empty string, which every caller treats as not ready.
// Every incoming message is parsed without trusting it: a malformed one is logged and ignored,
// and stored callbacks stay where they are.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "game/sdk/sdk_records.h"

namespace valkor {

class Image;

// Answer to a state query.
using GetStateFunc = std::function<void(const Data&)>;
// A native advertisement's image: the decoded bytes, title, message and the adRPB text.
using ShowImage = std::function<void(const std::vector<uint8_t>& bytes, const std::string& title,
                                     const std::string& message, const std::string& adRPB)>;

// The application configuration answered when the plug-in cannot be asked (settings of the
// build; neutral values unless the build defines them).
#ifndef VALKOR_FALLBACK_CPID
#define VALKOR_FALLBACK_CPID "0000"
#endif
#ifndef VALKOR_FALLBACK_APPID
#define VALKOR_FALLBACK_APPID "0000"
#endif
#ifndef VALKOR_FALLBACK_OAID
#define VALKOR_FALLBACK_OAID "0000000000000000"
#endif

class UnityCallSDK : public Component {
  VALKOR_COMPONENT(UnityCallSDK, Component)

 public:
  static constexpr const char* SDK_JAVA_CLASS = "com.quillmoor.sdk.U3dPlugin";
  static constexpr const char* kObjectName = "UnityCallSDK";

  // Flags and match timing shared with the rest of the game (one set per world).
  struct Shared {
    Ref<UnityCallSDK> Instance;
    // Pending state queries, one callback per id; a new query for an id replaces the old one.
    std::map<std::string, GetStateFunc> listEvent;
    bool finishInitialize = false;
    bool alreadyLoad = false;
    bool isDead = false;
    bool again = false;
    bool resetGame = false;
    std::string startTime;
    std::string endTime;
    double singleTimer = 0;
    bool beginTimer = false;
    // The end-of-match screen's loading-advertisement tip, registered by that screen; message
    // "115" hides it after a revive advertisement. Skipped while unset.
    Ref<SceneObject> loadADTip;
  };
  static Shared& shared();
  // The live bridge of the current world, or null.
  static UnityCallSDK* Instance();

  // Pending reward of the advertisement on screen; cleared just before it is paid, so a
  // repeated or stray reward message pays nothing.
  std::function<void()> _closeUI;
  std::function<void()> LoadingAction;
  int bannerState = -1;  // -1: banner refresh timer stopped, 0: running
  std::string bannerId = "126";
  double lastInterval = 0;    // real time of the last refresh
  double updateInterval = 0;  // refresh period, seconds
  Ref<Image> bannerIcon;      // the last native ad image placed with ShowAds
  std::array<vec2, 4> corners{}, cornersBtn{};  // bottom-left, top-left, top-right, bottom-right
  AdsJson adsJson;
  AdsJsonBtn adsJsonBtn;
  std::map<std::string, ShowImage> myEvent;  // one image callback per placement id
  bool isvivo = false;
  bool zhezhao = false;
  // Runs once when the exit advertisement ("107") answers: the menu's cover goes with it.
  std::function<void()> exitAdEnded;
  bool adiconbool = false;
  int adicontimer = 0;
  std::string companyName;
  int openMapCount = 0;
  std::string player;

  // Folds 0..2 values into the two argument strings; none or more than two give "strNull" twice.
  static std::pair<std::string, std::string> fold(const std::vector<std::string>& obj);
  // Ready when the first comma-separated field of the answer is exactly "1".
  static bool isReady(std::string_view answer);
  // The comma-separated field i of an answer (empty when missing).
  static std::string field(std::string_view answer, size_t i);

  // Outgoing primitives. U3dCallSDK answers whether the call reached the plug-in.
  static bool U3dCallSDK(std::string_view funcName, const std::vector<std::string>& obj = {});
  static std::string U3dCallSDKReturnString(std::string_view funcName,
                                            const std::vector<std::string>& obj = {});
  static void U3dCallFireBase(std::string_view id, std::string_view parameter,
                              const std::vector<std::string>& obj = {});
  static void OnlyMsgCallSDK(std::string_view id, const std::vector<std::string>& obj = {});
  static void SendQueryStateID(const std::string& _id, GetStateFunc _callBackEvent);
  static std::string U3dCallSDKReturnid(std::string_view funcName,
                                        const std::vector<std::string>& obj = {});
  static std::string U3dCallSDKReturnTestStatus(std::string_view funcName,
                                                const std::vector<std::string>& obj = {});
  static void U3dTestReport(std::string_view funcName, const std::vector<std::string>& obj = {});
  // An AppConfig JSON text; the fallback configuration when the plug-in cannot answer.
  static std::string U3dCallIOSBackAppIdCpId();
  static std::string fallbackAppConfig();

  // Composite operations.
  static void U3dCallSDKForAD(std::string_view funcName);
  // Mutes the game, stores the reward and shows the rewarded placement.
  // Mutes the game, stores the reward and shows the placement. False when the show did not reach
  // the plug-in (no bridge, or the call failed): then no reward is stored and the sound is back.
  static bool U3dCallSDKAction(std::function<void()> closeUI, std::string_view funcName);
  static void U3dAction(std::function<void()> closeUI);
  static void ShowGeneralInterstitial(std::string_view adsId);
  static void Loading(std::function<void()> _Action);
  static void SendGetImageID(const std::string& id, ShowImage showImageFunc);
  // Places a native or banner advertisement over the screen rectangle of icon (and its button).
  // The two callbacks of the operation are left out: no caller gives them.
  static void ShowAds(std::string_view ads, Image* icon, Image* btn, std::string_view sceneStage);

  // Restarts the banner refresh timer on the next frame.
  void DelayBanner();
  void ShowBanner();
  void Banner(const Data& data);

  // Incoming messages.
  void SDKCallU3D(const std::string& s);
  void ThreadGetState(const std::string& message);
  void GetImageBytes(const std::string& getMessage);
  void GetCompanyName(const std::string& text);

  static void describe(Ops<UnityCallSDK>& ops);
  void onCreate() override;
  void onFrame() override;

 private:
  void handshake801();
  void handshake802();
  void askChannel();
  void DelayCallKaiPing();
  void DelayCall();
  void DelayLoad();
  Routine showBannerNextFrame();

  bool duplicate_ = false;  // a later copy, destroyed at once; it acts on nothing
};

}  // namespace valkor
