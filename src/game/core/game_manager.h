#pragma once
// The settings object that lives for the whole run: the player's identity and the match settings
// chosen on the home screen, carried into the match scene, and the flags of the match in play.

#include <string>

#include "game/core/enums.h"
#include "engine/engine.h"

namespace valkor {

class GameManager : public Component {
  VALKOR_COMPONENT(GameManager, Component)

 public:
  ModelState modelstate = ModelState::OrdinaryEas;
  std::string UserName;
  std::string Team;
  std::string UserID;
  std::string CharacterKey;
  int PlayerNetID = -1;
  int BotNumber = 1;
  int BotMax = 20;
  GameView GameViewType = GameView::FPS;
  bool IsRefreshing = false;
  std::shared_ptr<SceneLoad> loadingScene;
  bool IsPlaying = false;
  bool IsBattleStart = false;
  bool IsAutoSpawn = true;

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

  void UpdateProfile();
  void RestartGame();
  void QuitGame();
  void StartLoadLevel(const std::string& level);

 private:
  int sceneSub_ = 0;
};

}  // namespace valkor
