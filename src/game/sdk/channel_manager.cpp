#include "game/sdk/channel_manager.h"

#include <fmt/format.h>

#include "platform/http.h"
#include "platform/image.h"
#include "game/sdk/startup_settings.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

namespace {

std::shared_ptr<const Texture> toTexture(DecodedImage img, std::string name) {
  auto t = std::make_shared<Texture>();
  t->name = std::move(name);
  t->width = img.width;
  t->height = img.height;
  t->rgba = std::move(img.rgba);
  return t;
}

}  // namespace

ChannelManager& ChannelManager::Instance(World& w) {
  Shared& s = shared(w);
  if (ChannelManager* m = s.Instance.get()) return *m;
  SceneObject* o = w.createObject(kObjectName);
  w.dontDestroyOnLoad(o);
  auto* m = o->addComponent<ChannelManager>();
  s.Instance = m;
  return *m;
}

// A second manager keeps the first one registered and destroys itself. The flag makes Init do
// nothing if it is still called on that duplicate.
void ChannelManager::onCreate() {
  Shared& s = shared(world());
  if (s.Instance && s.Instance.get() != this) {
    duplicate_ = true;
    world().destroy(this);
    return;
  }
  s.Instance = this;
}

void ChannelManager::Init(OnLogoCome onLogoCome) {
  if (duplicate_) return;
  std::string json = UnityCallSDK::U3dCallIOSBackAppIdCpId();
  if (json.empty()) {
    world().log().info("jsonStr>>>>>>>>>>>");
    return;
  }
  std::string why;
  auto config = parseRecord<AppConfig>(json, &why);
  if (!config) {
    world().log().info(fmt::format("jsonStr>>>>>>>>>>>({} characters that are not a configuration)",
                                   json.size()));
    world().log().error("channel configuration ignored: " + why);
    return;
  }
  world().log().info("jsonStr>>>>>>>>>>>" + forLog(*config));
  shared(world()).m_CurChannelCfg = *config;
  m_Copyright = StartupSettings::of(world()).compliance.format(*config);
  // Stored before the download starts, because downloadLogo reads the callback from this member
  // once the picture is ready.
  m_OnLogoCome = std::move(onLogoCome);
  if (!config->LOGOURL.empty()) startRoutine(downloadLogo(config->LOGOURL));
  if (!config->AGEURL.empty()) startRoutine(downloadAge(config->AGEURL));
}

// The URL is taken by value because the routine outlives the call that started it. Each failure
// returns before m_GameLogo is assigned, so an earlier logo stays and the callback isn't called.
Routine ChannelManager::downloadLogo(std::string url) {
  auto t = httpGet(world(), {url, HttpRequest::kPictureLimit});
  while (!t->isDone) co_await nextFrame();
  if (!t->succeeded) {
    world().log().error("----------游戏logo加载失败 " + t->error);
    co_return;
  }
  std::string why;
  auto img = decodeImage(t->body, &why);
  if (!img) {
    world().log().error("----------游戏logo加载失败 " + why);
    co_return;
  }
  m_GameLogo = toTexture(std::move(*img), "logo");
  // Calls a copy, so a callback that replaces m_OnLogoCome doesn't destroy itself while running.
  if (auto cb = m_OnLogoCome) cb(m_GameLogo);
}

Routine ChannelManager::downloadAge(std::string url) {
  auto t = httpGet(world(), {url, HttpRequest::kTextLimit});
  while (!t->isDone) co_await nextFrame();
  if (!t->succeeded) {
    world().log().error("age rating download failed: " + t->error);
    co_return;
  }
  std::string why;
  auto cfg = parseAgeConfig(t->text(), &why);
  if (!cfg) {
    world().log().error("age rating document ignored: " + why);
    co_return;
  }
  m_CurAgeCfg = *cfg;
  // The cached picture belongs to the previous document's age; clearing it makes GetAgeTex load
  // the right one.
  m_AgeSprite = nullptr;
}

std::string ChannelManager::GetGameName() const {
  const auto& cfg = shared(world()).m_CurChannelCfg;
  return cfg ? cfg->GAMENAME : std::string();
}

std::string ChannelManager::GetAgeInfo() const {
  return m_CurAgeCfg ? m_CurAgeCfg->data.info : std::string();
}

// Only a successful load is cached, so after a failure each call tries the file again and logs
// again.
std::shared_ptr<const Texture> ChannelManager::GetAgeTex() {
  if (!m_CurAgeCfg) return nullptr;
  if (m_AgeSprite) return m_AgeSprite;
  std::string path = "AgeSprite/age_" + std::to_string(m_CurAgeCfg->data.age);
  std::string why;
  auto img = loadImageFile(StartupSettings::of(world()).assetDir / (path + ".png"), &why);
  if (!img) {
    world().log().error("图片加载失败，请检查路径-----" + path + " (" + why + ")");
    return nullptr;
  }
  m_AgeSprite = toTexture(std::move(*img), path);
  return m_AgeSprite;
}

}  // namespace valkor
