/*
 * Fills the menu's home page with its labels, buttons and mode chooser, and builds two calendars,
 * a prize wheel and an about screen as pop-ups next to it. addHomeScreen finds the canvas and the
 * page, then calls a helper per pop-up. The helpers create scene objects and hand them to the
 * component that runs them, often through lists whose order gives the index. Clicks go the other
 * way: a button's handler holds a Ref and calls a method of that component, or opens or closes a
 * PanelInstance. A pop-up therefore has to be built before the home button that opens it.
 */
#include <fmt/format.h>

#include "engine/pointer.h"
#include "engine/tween.h"
#include "engine/ui_controls.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/content/builders.h"
#include "game/frontend/about_ui.h"
#include "game/frontend/cions.h"
#include "game/frontend/home_menu_manager.h"
#include "game/frontend/sign_on_new.h"
#include "game/frontend/sign_reward.h"
#include "game/frontend/whell_my_test.h"
#include "game/netgame/main_menu_manager.h"
#include "game/ui/panels_manager.h"

namespace valkor::content {

namespace {

SceneObject* node(World& w, const std::string& name, SceneObject* parent, bool active = true) {
  SceneObject* o = w.createObject(name, parent);
  o->setActive(active);
  return o;
}

// An empty value skips setText, so labels that a component fills later keep the Text's own default
// until then.
Text* text(World& w, const std::string& name, SceneObject* parent, std::string value = {}) {
  auto* t = w.createObject(name, parent)->addComponent<Text>();
  if (!value.empty()) t->setText(std::move(value));
  return t;
}

// A button that calls fn on its target while the target exists.
template <class T, class Fn>
Button* button(World& w, const std::string& name, SceneObject* parent, T* target, Fn fn, bool active = true) {
  // `active` switches the button's whole object, not only its clicks. The handler is attached
  // either way, so a hidden button works as soon as something shows it.
  auto* b = node(w, name, parent, active)->addComponent<Button>();
  Ref<T> ref(target);
  // Both captures are copies: fn keeps its own day number when a button is made in a loop, and the
  // Ref is looked up again at every click instead of holding a bare pointer.
  b->onClick.add([ref, fn] {
    if (T* t = ref.get()) fn(*t);
  });
  return b;
}

// A pop-up over the home screen: a named panel that says when it opens and closes, outside the
// menu's page switching (opening a page never closes it).
SceneObject* popup(World& w, const std::string& name, SceneObject* parent) {
  SceneObject* o = node(w, name, parent, false);
  auto* p = o->addComponent<PanelInstance>();
  // The flag has to agree with the object, which was just created switched off.
  p->isClosed = true;
  return o;
}

// The panel must come from popup(), which adds the PanelInstance this button targets.
void closeButton(World& w, const std::string& name, SceneObject* panel) {
  button(w, name, panel, panel->getComponent<PanelInstance>(), [](PanelInstance& p) { p.OpenPanel(false); });
}

// The coin calendar: seven days with their amount, mark and collect button, the reward panel with
// the collect and double buttons.
SceneObject* addCoinCalendar(World& w, SceneObject* parent, HomeMenuManager* home) {
  SceneObject* panel = popup(w, "SignIn", parent);
  auto* cal = panel->addComponent<SignReward>();
  // One entry goes into each of the four lists per turn, so index d means the same day in coins,
  // marks, signBtn and resignBtn. Skipping a push for one day would shift all later ones.
  for (int d = 0; d < SignReward::kDays; ++d) {
    SceneObject* day = node(w, fmt::format("CoinDay{}", d), panel);
    cal->coins.push_back(&text(w, fmt::format("CoinDay{}Amount", d), day, std::to_string(SignReward::kSingle[d]))->object());
    cal->marks.push_back(node(w, fmt::format("CoinDay{}Mark", d), day, false));
    // Signing only shows the reward for day d. The reward is taken by the collect buttons of the
    // reward panel below. Both day buttons start hidden.
    cal->signBtn.push_back(
        &button(w, fmt::format("CoinDay{}Sign", d), day, cal, [d](SignReward& c) { c.ShowRewardItem(d); }, false)->object());
    cal->resignBtn.push_back(
        &button(w, fmt::format("CoinDay{}Resign", d), day, cal, [d](SignReward& c) { c.Resign(d); }, false)->object());
  }
  cal->isDouble = node(w, "CoinDouble", panel)->addComponent<Toggle>();
  SceneObject* reward = node(w, "CoinReward", panel, false);
  cal->rewardPannel = reward;
  cal->rewardText = text(w, "CoinRewardText", reward);
  // The home screen's balance follows the collection at once.
  Ref<HomeMenuManager> homeRef(home);
  // Entry 0 of btn is the plain collect, entry 1 the double one. GetSignReward has to run before
  // UpdateCoins, or the home screen would show the balance from before the reward. The home
  // manager is held by Ref because it lives on another object than the calendar.
  cal->btn.push_back(&button(w, "CoinCollect", reward, cal, [homeRef](SignReward& c) {
                       c.GetSignReward();
                       if (HomeMenuManager* h = homeRef.get()) h->UpdateCoins();
                     })->object());
  cal->btn.push_back(&button(w, "CoinDoubleCollect", reward, cal, [](SignReward& c) { c.DobbleReward(); })->object());
  SceneObject* fly = node(w, "CoinFly", panel);
  cal->CoinPrefab = fly;
  closeButton(w, "SignInClose", panel);
  return panel;
}

// The character calendar: seven days with their mark, free and early sign buttons, the reward and
// award panels.
SceneObject* addCharacterCalendar(World& w, SceneObject* parent) {
  SceneObject* panel = popup(w, "SignOnNew", parent);
  auto* cal = panel->addComponent<SignOnNew>();
  // As in the coin calendar, the lists run in step: day d has entry d in days, marks, signBtn,
  // signExtra and sprites. With d = 2 the sprite is "sign_day_2".
  for (int d = 0; d < SignOnNew::kDays; ++d) {
    SceneObject* day = node(w, fmt::format("Day{}", d), panel);
    cal->days.push_back(day);
    cal->marks.push_back(node(w, fmt::format("Day{}Mark", d), day, false));
    cal->signBtn.push_back(&button(w, fmt::format("Day{}Sign", d), day, cal, [d](SignOnNew& c) { c.SignOn(d); }, false)->object());
    cal->signExtra.push_back(
        &button(w, fmt::format("Day{}SignEarly", d), day, cal, [d](SignOnNew& c) { c.SignOnAds(d); }, false)->object());
    cal->sprites.push_back(fmt::format("sign_day_{}", d));
  }
  cal->coins = node(w, "DayCoins", panel);
  cal->isDouble = node(w, "DayDouble", panel)->addComponent<Toggle>();
  SceneObject* reward = node(w, "DayReward", panel, false);
  cal->rewardPannel = reward;
  cal->icon = w.createObject("DayRewardIcon", reward)->addComponent<Image>();
  // The three pushes fix the meaning of btn: 0 is the sign group, 1 the extra reward button, 2 the
  // done group. Inserting another one between them would renumber the rest.
  cal->btn.push_back(node(w, "DaySignGroup", panel));
  cal->btn.push_back(&button(w, "DayExtra", panel, cal, [](SignOnNew& c) { c.ExtraReward(); })->object());
  cal->btn.push_back(node(w, "DayDoneGroup", panel));
  SceneObject* award = node(w, "DayAward", panel, false);
  cal->awardPanel = award;
  cal->awardIcon = w.createObject("DayAwardIcon", award)->addComponent<Image>();
  cal->SignBtn = &button(w, "DayContinue", award, cal, [](SignOnNew& c) { c.ContinueSignOn(); })->object();
  // Unlike DayContinue, this button targets the award panel itself and just hides it, without
  // calling the calendar.
  cal->okBtn = &button(w, "DayAwardOk", award, award, [](SceneObject& o) { o.setActive(false); })->object();
  cal->CoinPrefab = node(w, "DayCoinFly", panel);
  closeButton(w, "SignOnNewClose", panel);
  return panel;
}

// The lucky wheel with the prizes and motion of the install (the built-in ones when wheel.json
// could not be read).
SceneObject* addWheel(World& w, SceneObject* parent, const ContentData& data) {
  SceneObject* panel = popup(w, "LuckDraw", parent);
  auto* wheel = panel->addComponent<MyTestWhell>();
  // Three cases: settings that were read are applied; a failed read logs its reason; no settings
  // and no reason passes silently. The panel is built in all of them.
  if (data.wheel)
    wheel->apply(*data.wheel);
  else if (!data.wheelError.empty())
    w.log().error("wheel.json: " + data.wheelError);
  wheel->node = node(w, "WheelNode", panel);
  for (int i = 0; i < 8; ++i) wheel->lights.push_back(node(w, fmt::format("WheelLamp{}", i), panel, false));
  wheel->lettoryBtn = button(w, "WheelSpin", panel, wheel, [](MyTestWhell& m) { m.StartClick(); });
  wheel->lettoryBtnAds = button(w, "WheelSpinAds", panel, wheel, [](MyTestWhell& m) { m.StartClickAds(); });
  // Starts hidden, unlike the other pop-ups' close buttons; the wheel keeps the pointer in
  // closedBtn.
  wheel->closedBtn = button(w, "WheelClose", panel, panel->getComponent<PanelInstance>(),
                            [](PanelInstance& p) { p.OpenPanel(false); }, false);
  SceneObject* coinPrize = node(w, "WheelCoinPrize", panel, false);
  wheel->panel_coin = coinPrize;
  wheel->text_coin = text(w, "WheelCoinText", coinPrize);
  // SureClick runs first, while the prize panel is still showing, and the panel is hidden
  // afterwards. The character prize's button below keeps the same order.
  wheel->okBnt = button(w, "WheelOk", coinPrize, wheel, [](MyTestWhell& m) {
    m.SureClick();
    if (SceneObject* p = m.panel_coin.get()) p->setActive(false);
  });
  SceneObject* characterPrize = node(w, "WheelCharacterPrize", panel, false);
  wheel->panel_character = characterPrize;
  wheel->text_character = text(w, "WheelCharacterText", characterPrize);
  wheel->image_character = w.createObject("WheelCharacterImage", characterPrize)->addComponent<Image>();
  wheel->sprites_character = {"character_offender", "character_doctor"};
  button(w, "WheelCharacterOk", characterPrize, wheel, [](MyTestWhell& m) {
    m.SureClick();
    if (SceneObject* p = m.panel_character.get()) p->setActive(false);
  });
  wheel->panel_extra = node(w, "WheelExtraPrize", panel, false);
  // The panel was assigned one line earlier, so get() returns it here. This button and the next
  // only hide their own panel and do not call SureClick.
  button(w, "WheelExtraOk", wheel->panel_extra.get(), wheel->panel_extra.get(), [](SceneObject& o) { o.setActive(false); });
  wheel->panel_changecharacter = node(w, "WheelChangeCharacter", panel, false);
  button(w, "WheelChangeCharacterOk", wheel->panel_changecharacter.get(), wheel->panel_changecharacter.get(),
         [](SceneObject& o) { o.setActive(false); });
  wheel->slider = w.createObject("WheelProgress", panel)->addComponent<Image>();
  return panel;
}

// The about screen: the publisher, the game's name, the contact telephone and the two legal texts,
// each in two halves ("Xy"/"XyBottom": user agreement, "Zc"/"ZcBottom": privacy policy). Its texts
// are downloaded the first time it opens.
SceneObject* addAbout(World& w, SceneObject* parent) {
  SceneObject* panel = popup(w, "About", parent);
  auto* about = panel->addComponent<AboutUI>();
  about->companyName = text(w, "CompanyName", panel);
  about->gameName = text(w, "GameName", panel);
  // The telephone is an object that starts hidden, while the other fields are text labels that
  // start visible and empty.
  about->phone = node(w, "Phone", panel, false);
  about->xy = text(w, "Xy", panel);
  about->xyBottom = text(w, "XyBottom", panel);
  about->zc = text(w, "Zc", panel);
  about->zcBottom = text(w, "ZcBottom", panel);
  closeButton(w, "AboutClose", panel);
  return panel;
}

}  // namespace

// Needs the canvas with its MainMenuManager and a page named "Home" to exist already. If one of
// them is absent it returns without building anything and without an error.
void addHomeScreen(World& w, const Built& built) {
  SceneObject* root = w.find("MainMenuCanvas");
  auto* menu = root ? root->getComponent<MainMenuManager>() : nullptr;
  PanelInstance* page = menu ? menu->find("Home") : nullptr;
  if (!page) return;
  SceneObject* home = &page->object();
  // The menu opens on the home page.
  home->setActive(true);
  // The object's active state, this flag and the menu's currentPanel describe the same thing and
  // are set together; changing one alone would leave the menu with a wrong idea of which page is
  // open.
  page->isClosed = false;
  menu->currentPanel = page;

  auto* h = home->addComponent<HomeMenuManager>();
  Text* coins = text(w, "CoinText", home);
  h->coinText = coins;
  // Cions sits on the label's own object and is given the same Text that the home manager holds in
  // coinText.
  coins->object().addComponent<Cions>()->text = coins;
  h->nameText = text(w, "NameText", home);
  h->moreGame = &button(w, "MoreGame", home, h, [](HomeMenuManager& m) { m.SendMoreGame(); }, false)->object();
  button(w, "ShowModelPannel", home, h, [](HomeMenuManager& m) { m.ShowModelPannel(); });
  // Targets the menu manager, not the home manager: starting a game and opening pages belong to
  // the canvas.
  button(w, "StartGame", home, menu, [](MainMenuManager& m) { m.StartSinglePlayer(); });
  // The roster, the calendars and the wheel by their names.
  button(w, "Roster", home, menu, [](MainMenuManager& m) { m.OpenPanelByName("Roster"); });

  SceneObject* models = node(w, "ModelPanel", home, false);
  h->pannelModel = models;
  h->modelImage = w.createObject("ModelImage", models)->addComponent<Image>();
  // Sprites and descriptions are parallel lists: index 0 is classic, index 1 is Rozi.
  h->modelsprites = {"model_classic", "model_rozi"};
  h->discriptions = {text(w, "DescriptionClassic", models, "Battle to be the last one standing"),
                     text(w, "DescriptionRozi", models, "The zone waits longer; every bot hunts you")};
  // The choice stays in view on the home page; the panel changes it.
  h->modelName = text(w, "ModelName", home);
  h->modelNumber = text(w, "ModelNumber", home);
  h->modeldifficult = text(w, "ModelDifficult", home);
  button(w, "OrdinaryClick", models, h, [](HomeMenuManager& m) { m.OrdinaryClick(); });
  button(w, "AloneClick", models, h, [](HomeMenuManager& m) { m.AloneClick(); });
  SceneObject* lock = node(w, "AloneLock", models);
  h->aloneLock = lock;
  // The tween is registered in advance, already marked done, so the lock stays still when the menu
  // opens. When played, it turns the lock towards 10 on the z axis in 0.1 s.
  Tween shake;
  shake.id = "shake";
  shake.target = lock;
  shake.kind = Tween::Kind::Rotate;
  shake.to = vec3{0, 0, 10};
  shake.duration = 0.1f;
  shake.done = true;  // played by the unlock
  tweens(w).add(shake);
  // The two start in opposite states: AloneHide is shown and OrdinaryHide is not.
  h->alonehide = node(w, "AloneHide", models);
  h->ordinaryhide = node(w, "OrdinaryHide", models, false);
  // The order gives the toggle's index: 0 to 2 are the difficulties, 3 to 5 the player counts. If
  // kToggles grew without a new name here, the last entries would be null and building a name from
  // them would be undefined behaviour.
  const char* toggleNames[HomeMenuManager::kToggles] = {"Easy", "Ordinary", "Difficult", "Players20", "Players40", "Players60"};
  for (const char* name : toggleNames) h->toggles.push_back(node(w, name, models)->addComponent<Toggle>());
  h->hideGuide = node(w, "HideGuide", home, false);
  SceneObject* tip = node(w, "UnlockTip", home, false);
  h->unlockTip = tip;
  text(w, "UnlockTipText", tip, "Finish a match to unlock Rozi Riverez mode");
  button(w, "UnlockTipOk", tip, tip, [](SceneObject& o) { o.setActive(false); });
  SceneObject* tip1 = node(w, "UnlockTip1", home, false);
  h->unlockTip1 = tip1;
  text(w, "UnlockTip1Text", tip1, "Rozi Riverez mode can be unlocked now");
  // The first tip's button only closes it; this one goes to the home manager, which does the
  // unlocking.
  button(w, "UnlockAlone", tip1, h, [](HomeMenuManager& m) { m.UnlockAlone(); });

  // The pop-ups hang from the canvas, not from the home page, so they are the page's siblings and
  // do not depend on it being active. The coin calendar also needs h, so it comes after the home
  // manager.
  SceneObject* signIn = addCoinCalendar(w, root, h);
  h->signPanel = signIn;
  SceneObject* characters = addCharacterCalendar(w, root);
  SceneObject* wheel = addWheel(w, root, built.data);
  // Both managers get the same wheel panel, so either can reach it.
  h->panelLuckdraw = wheel;
  menu->luckDrawPanel = wheel;
  // getComponent finds the PanelInstance because popup() put one on every panel used here. The
  // same OpenPanel call with false is what the panels' close buttons make.
  button(w, "SignInBtn", home, signIn->getComponent<PanelInstance>(), [](PanelInstance& p) { p.OpenPanel(true); });
  button(w, "SignOnNewBtn", home, characters->getComponent<PanelInstance>(), [](PanelInstance& p) { p.OpenPanel(true); });
  button(w, "LuckDrawBtn", home, wheel->getComponent<PanelInstance>(), [](PanelInstance& p) { p.OpenPanel(true); });
  SceneObject* about = addAbout(w, root);
  button(w, "AboutBtn", home, about->getComponent<PanelInstance>(), [](PanelInstance& p) { p.OpenPanel(true); });
}

}  // namespace valkor::content
