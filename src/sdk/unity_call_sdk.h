#pragma once
// The only door between the game and the platform's advertising and analytics plug-in.
// Calls go out as a plug-in function name plus a placement or event id and two argument strings;
// answers come back as a string, or later as a message to the scene object "UnityCallSDK".

#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class UnityCallSDK : public Component {
  VALKOR_COMPONENT(UnityCallSDK, Component)

 public:
  static constexpr const char* SDK_JAVA_CLASS = "com.quillmoor.sdk.U3dPlugin";

  // Flags and match timing shared with the rest of the game (one set per world).
  struct Shared {
    Ref<UnityCallSDK> Instance;
    bool finishInitialize = false;
    bool alreadyLoad = false;
    bool isDead = false;
    bool again = false;
    bool resetGame = false;
    std::string startTime;
    std::string endTime;
    float singleTimer = 0;
    bool beginTimer = false;
  };
  static Shared& shared();

  // Folds 0..2 values into the two argument strings; none or more than two give "strNull" twice.
  static std::pair<std::string, std::string> fold(const std::vector<std::string>& obj);

  static void U3dCallSDK(std::string_view funcName, const std::vector<std::string>& obj = {});
  static std::string U3dCallSDKReturnString(std::string_view funcName,
                                            const std::vector<std::string>& obj = {});
  static void U3dCallFireBase(std::string_view id, std::string_view parameter,
                              const std::vector<std::string>& obj = {});
  // Ready when the first comma-separated field of the answer is exactly "1".
  static bool isReady(std::string_view answer);
};

}  // namespace valkor
