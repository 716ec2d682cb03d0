#pragma once
// The channel configuration of the application (asked from the plug-in at start-up), the logo and
// the age-rating document it names, and the compliance text formatted from it. One instance per
// world, created on first use as a scene object "ChannelManager" that survives scene loads.
//
// Downloads follow the HTTP client's rules (http and https only, 2xx only, bounded, capped); one
// that fails, or whose answer does not parse or decode, is logged and leaves everything as it was.
// There is no retry.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/texture.h"
#include "game/sdk/sdk_records.h"

namespace valkor {

class ChannelManager : public Component {
  VALKOR_COMPONENT(ChannelManager, Component)

 public:
  using OnLogoCome = std::function<void(std::shared_ptr<const Texture>)>;

  static constexpr const char* kObjectName = "ChannelManager";

  // The current configuration of the world, or none (shared by every copy, as a static is).
  struct Shared {
    Ref<ChannelManager> Instance;
    std::optional<AppConfig> m_CurChannelCfg;
  };
  static Shared& shared(World& w) { return w.state<Shared>(); }
  // The instance of `w`, created when there is none.
  static ChannelManager& Instance(World& w);

  std::shared_ptr<const Texture> m_GameLogo;
  std::string m_Copyright;
  std::optional<AgeConfig> m_CurAgeCfg;
  std::shared_ptr<const Texture> m_AgeSprite;
  OnLogoCome m_OnLogoCome;

  // Asks the plug-in for the configuration, keeps it, and starts the logo and age-rating
  // downloads. A configuration that does not parse is logged and the previous one stays.
  void Init(OnLogoCome onLogoCome = nullptr);
  std::shared_ptr<const Texture> GetGameLoGo() const { return m_GameLogo; }
  const std::string& GetCopyright() const { return m_Copyright; }
  std::string GetGameName() const;
  std::string GetAgeInfo() const;
  // The packaged picture of the document's age, loaded the first time; none without a document
  // or when the picture cannot be loaded.
  std::shared_ptr<const Texture> GetAgeTex();

  void onCreate() override;

 private:
  Routine downloadLogo(std::string url);
  Routine downloadAge(std::string url);
  bool duplicate_ = false;
};

}  // namespace valkor
