/*
 * Turns each call into a static call on SDK_JAVA_CLASS that takes a fixed number of strings, with
 * fold bringing the caller's values to exactly two. The calls without an answer first log the
 * values as they came, before folding; the call with an answer returns it as a string for isReady
 * to judge.
 */
#include "sdk/unity_call_sdk.h"

#include "platform/services.h"

namespace valkor {

namespace {
std::string joinArgs(std::string_view id, const std::vector<std::string>& obj) {
  std::string s(id);
  for (auto& o : obj) {
    s += ',';
    s += o;
  }
  return s;
}
}  // namespace

UnityCallSDK::Shared& UnityCallSDK::shared() { return World::current()->state<Shared>(); }

std::pair<std::string, std::string> UnityCallSDK::fold(const std::vector<std::string>& obj) {
  if (obj.size() == 1) return {obj[0], "strNull"};
  if (obj.size() == 2) return {obj[0], obj[1]};
  return {"strNull", "strNull"};
}

void UnityCallSDK::U3dCallSDK(std::string_view funcName, const std::vector<std::string>& obj) {
  World* w = World::current();
  w->log().info(joinArgs(funcName, obj));
  auto [a1, a2] = fold(obj);
  platform(*w).plugin->callStatic(SDK_JAVA_CLASS, "U3dCallIOS", {std::string(funcName), a1, a2});
}

std::string UnityCallSDK::U3dCallSDKReturnString(std::string_view funcName,
                                                 const std::vector<std::string>& obj) {
  auto [a1, a2] = fold(obj);
  return platform().plugin->callStaticString(SDK_JAVA_CLASS, "U3dCallIOSBackString",
                                             {std::string(funcName), a1, a2});
}

void UnityCallSDK::U3dCallFireBase(std::string_view id, std::string_view parameter,
                                   const std::vector<std::string>& obj) {
  World* w = World::current();
  w->log().info(joinArgs(id, obj));
  auto [a1, a2] = fold(obj);
  platform(*w).plugin->callStatic(SDK_JAVA_CLASS, "getGameProgress",
                                  {std::string(id), std::string(parameter), a1, a2, "strNull"});
}

bool UnityCallSDK::isReady(std::string_view answer) {
  // Without a comma find gives npos and the whole answer is compared, so "1" and "1,x" are ready
  // while "10", " 1" and an empty answer are not.
  return answer.substr(0, answer.find(',')) == "1";
}

}  // namespace valkor
