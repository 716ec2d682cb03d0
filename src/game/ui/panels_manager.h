#pragma once
// The switcher of named panels. A panel is found by the exact name of its scene object, first
// match in `Pages` order; a name that is not there makes every operation a no-op.

#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "game/core/single_instance.h"

namespace valkor {

// A named panel. Closing "InGameMenu", by whatever path, ends the pause its opening by the pause
// button holds ("menu").
class PanelInstance : public Component {
  VALKOR_COMPONENT(PanelInstance, Component)

 public:
  Ref<PanelInstance> PanelBefore;
  std::string runtimeAnim;  // the animator's controller, saved when the panel starts
  bool LockMouse = false;   // open, it does not suspend the touch controls, minimap and pointer lock
  bool isClosed = false;
  bool hasAnimator = false;

  // The first panel to start: the one the supply offers resize.
  static PanelInstance* Instance(World& w) { return SingleInstance<PanelInstance>::of(w); }

  // Opens (switches the object on, "Open" on its animator) or closes (marks closed and switches
  // it off at once).
  void OpenPanel(bool open);
  // Called by the end of a close animation.
  void Closed() { isClosed = true; }
  bool isOpen() const { return object().activeSelf(); }

  void onStart() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PanelsManager;
  void closedNow();
};

class PanelsManager : public Component {
  VALKOR_COMPONENT(PanelsManager, Component)

 public:
  std::vector<Ref<PanelInstance>> Pages;
  Ref<PanelInstance> currentPanel;
  Ref<PanelInstance> setPreviousPanel;

  PanelInstance* find(std::string_view name) const;

  void OpenPanelByName(std::string_view name);
  void OpenPanelByNameNoPreviousSave(std::string_view name);
  bool TogglePanelByName(std::string_view name);
  void ClosePanelByName(std::string_view name);
  bool IsPanelOpened(std::string_view name) const;
  void OpenPanel(PanelInstance* panel);
  void ClosePanel(PanelInstance* panel);
  void CloseAllPanels();
  void DisableAllPanels();
  void CloseAllPanelsInTheScene();
  void SetPreviousPanel(PanelInstance* panel) { setPreviousPanel = panel; }
  void OpenPreviousPanel();

 private:
  void open(PanelInstance* panel);
};

}  // namespace valkor
