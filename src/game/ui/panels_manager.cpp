#include "game/ui/panels_manager.h"

#include "engine/animator.h"
#include "game/core/timeline.h"
#include "game/ui/pause_holds.h"

namespace valkor {

namespace {
void announce(PanelInstance& p, bool open) {
  timeline(p.world(), "panel", p.object().name + (open ? " open" : " closed"));
}
}  // namespace

void PanelInstance::onStart() {
  SingleInstance<PanelInstance>::claim(*this);
  if (Animator* a = getComponent<Animator>()) {
    runtimeAnim = a->controller;
    hasAnimator = true;
  }
}

void PanelInstance::onEnable() {
  // Every showing starts its animation from the beginning.
  if (hasAnimator && !getComponent<Animator>()) object().addComponent<Animator>()->controller = runtimeAnim;
}

void PanelInstance::onDisable() { closedNow(); }

void PanelInstance::closedNow() {
  if (object().name == "InGameMenu") PauseHolds::of(world()).release(world(), "menu");
}

void PanelInstance::OpenPanel(bool open) {
  bool was = object().activeSelf();
  isClosed = !open;
  object().setActive(open);
  if (open) {
    if (Animator* a = getComponent<Animator>(); a && a->enabled()) a->setBool("Open", true);
  } else if (was) {
    // Only a panel that was showing lets go of what it held: closing every panel before one
    // opens must not resume a pause taken for the panel about to open.
    closedNow();
  }
  if (was != open) announce(*this, open);
}

PanelInstance* PanelsManager::find(std::string_view name) const {
  for (auto& p : Pages)
    if (p && p->object().name == name) return p.get();
  return nullptr;
}

void PanelsManager::open(PanelInstance* panel) {
  CloseAllPanels();
  panel->OpenPanel(true);
}

void PanelsManager::OpenPanelByName(std::string_view name) { OpenPanel(find(name)); }

void PanelsManager::OpenPanel(PanelInstance* panel) {
  if (!panel) return;
  panel->PanelBefore = currentPanel;
  currentPanel = panel;
  open(panel);
}

void PanelsManager::OpenPanelByNameNoPreviousSave(std::string_view name) {
  PanelInstance* panel = find(name);
  if (!panel) return;
  currentPanel = panel;
  open(panel);
}

bool PanelsManager::TogglePanelByName(std::string_view name) {
  PanelInstance* panel = find(name);
  if (!panel) return false;
  if (!panel->object().activeSelf()) {
    OpenPanel(panel);
    return true;
  }
  ClosePanel(panel);
  return false;
}

void PanelsManager::ClosePanelByName(std::string_view name) { ClosePanel(find(name)); }

void PanelsManager::ClosePanel(PanelInstance* panel) {
  if (!panel) return;
  currentPanel = nullptr;
  // The panel goes off at once, so the close animation's end (Closed) has nothing left to wait
  // for; its animator still learns that it closed.
  if (Animator* a = panel->getComponent<Animator>(); a && a->enabled()) a->setBool("Open", false);
  panel->OpenPanel(false);
}

bool PanelsManager::IsPanelOpened(std::string_view name) const {
  PanelInstance* panel = find(name);
  return panel && panel->object().activeSelf();
}

void PanelsManager::CloseAllPanels() {
  for (auto& p : Pages)
    if (p) p->OpenPanel(false);
}

void PanelsManager::DisableAllPanels() {
  for (auto& p : Pages)
    if (p) {
      p->object().setActive(false);
      p->closedNow();
    }
}

void PanelsManager::CloseAllPanelsInTheScene() {
  for (PanelsManager* m : world().findObjectsOfType<PanelsManager>()) m->CloseAllPanels();
}

void PanelsManager::OpenPreviousPanel() {
  if (PanelInstance* prev = setPreviousPanel.get()) {
    CloseAllPanels();
    prev->OpenPanel(true);
    currentPanel = prev;
    setPreviousPanel = nullptr;
  } else if (PanelInstance* cur = currentPanel.get(); cur && cur->PanelBefore) {
    PanelInstance* before = cur->PanelBefore.get();
    CloseAllPanels();
    before->OpenPanel(true);
    currentPanel = before;
  }
}

}  // namespace valkor
