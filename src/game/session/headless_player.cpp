#include "game/session/headless_player.h"

#include "game/core/valkor.h"
#include "game/hud/air_package_panel.h"
#include "game/hud/fly_btn_manager.h"
#include "game/hud/get_ad_weapon.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/match/battle_royale_game_play.h"
#include "game/match/death_match_mod.h"
#include "game/match/tdm_game_play.h"
#include "game/hud/end_match_hud.h"
#include "game/netgame/main_menu_manager.h"
#include "game/frontend/home_menu_manager.h"
#include "game/frontend/sign_reward.h"
#include "game/frontend/whell_my_test.h"
#include "game/ui/panels_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "net/network_manager.h"
#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

namespace {
// The result screen on show, or null.
EndMatchHUD* shownResult(World& w) {
  PlayerHUDCanvas* hud = Valkor::of(w).Hud.get();
  if (!hud) return nullptr;
  for (const char* name : {"Win", "Lose"})
    if (PanelInstance* p = hud->find(name); p && p->isOpen())
      if (auto* s = p->getComponent<EndMatchHUD>()) return s;
  return nullptr;
}

// The bag entries of `panel` still on offer, in panel order.
template <class Entry>
std::vector<Entry*> offeredEntries(SceneObject* panel) {
  std::vector<Entry*> out;
  if (!panel) return out;
  for (SceneObject* o : panel->children())
    if (o && o->activeSelf())
      if (auto* e = o->getComponent<Entry>()) out.push_back(e);
  return out;
}

bool placementReady(const std::string& id) {
  return UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString(id));
}

// The first entry to take: with coins, the first coin bag the balance covers; then the first
// entry paid by an advertisement that is ready. Null when none.
GetADWeapon* supplyChoice(World& w, OfferPolicy policy, SceneObject* panel) {
  std::vector<GetADWeapon*> entries = offeredEntries<GetADWeapon>(panel);
  if (policy == OfferPolicy::Coins) {
    int32_t balance = pref::read(*platform(w).prefs, pref::coin);
    for (GetADWeapon* e : entries)
      if (int price = bagPrice(e->id); price > 0 && balance >= price) return e;
  }
  for (GetADWeapon* e : entries)
    if (bagPrice(e->id) == 0 && e->id >= 1 && e->id <= 4 && placementReady(std::to_string(e->id + 60))) return e;
  return nullptr;
}

// Steps of a result screen.
enum Step { kDecide = 0, kSettle, kDouble, kWaitDouble, kLeave, kDone };
}  // namespace

void HeadlessPlayer::onCreate() { world().dontDestroyOnLoad(&object()); }

// The spawn menu of team deathmatch, or the two team buttons of deathmatch, while the player has
// no living character: the player's team is picked after the reaction time.
void HeadlessPlayer::answerTeamMenu(double now) {
  NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get();
  // Battle royale has no team menus: its frames skip the search for them.
  if (!match || dynamic_cast<BattleRoyaleGamePlay*>(match)) return;
  auto* tdm = dynamic_cast<TDMGamePlay*>(match);
  DeathMatchMod* dm = world().findObjectOfType<DeathMatchMod>();
  bool shown = (tdm && tdm->GUISpawnMenu && tdm->GUISpawnMenu->activeSelf()) || (dm && dm->buttonsShown());
  if (!shown) {
    menuSeen_ = -1;
    return;
  }
  if (menuSeen_ < 0) menuSeen_ = now;
  if (now - menuSeen_ < reactionSeconds) return;
  menuSeen_ = -1;
  if (dm && dm->buttonsShown()) {
    DeathMatchMod::Box b = team == 2 ? dm->buttonB() : dm->buttonA();
    dm->click(b.x + b.width / 2, b.y + b.height / 2);
  } else if (tdm) {
    if (team == 2)
      tdm->SpawnButtonB();
    else
      tdm->SpawnButtonA();
  }
}

std::optional<OfferPolicy> offerPolicyOf(std::string_view text) {
  if (text == "accept") return OfferPolicy::Accept;
  if (text == "coins") return OfferPolicy::Coins;
  if (text == "decline") return OfferPolicy::Decline;
  return std::nullopt;
}

template <class Choose, class Close>
void HeadlessPlayer::answerOffer(OfferAnswer& a, bool shown, double now, Choose&& choose, Close&& close) {
  if (!shown) {
    a = {};
    return;
  }
  if (a.seen < 0) a.seen = now;
  if (now - a.seen < reactionSeconds) return;
  UnityCallSDK* sdk = UnityCallSDK::Instance();
  if (!a.chosen) {
    a.chosen = true;
    a.seen = now;
    // Offers are the host's own player's: a joined client's player takes none.
    NetworkManager& net = NetworkManager::of(world());
    bool joined = net.isClient() && !net.isServer();
    if (policy.offers != OfferPolicy::Decline && !joined) {
      choose();
      return;
    }
    close();
    return;
  }
  // A shown advertisement's reward is waited for, up to the player's patience from the choice;
  // then (or a reaction time after a choice that showed none) what is still open is closed.
  if (sdk && sdk->_closeUI && now - a.seen < adPatienceSeconds) return;
  close();
  a.seen = now;  // a panel that stays open is closed again a reaction time later
}

void HeadlessPlayer::answerOffers(double now) {
  World& w = world();
  PlayerHUDCanvas* hud = Valkor::of(w).Hud.get();
  answerOffer(
      supply_, hud && hud->showgift, now,
      [&] {
        if (GetADWeapon* e = supplyChoice(w, policy.offers, hud->weaponAD.get())) e->Select();
      },
      [&] { hud->HideADWeapon(); });
  SceneObject* ammo = hud ? hud->bulletPanel.get() : nullptr;
  answerOffer(
      ammo_, ammo && ammo->activeSelf(), now,
      [&] {
        std::vector<GetADWeaponBullet*> entries = offeredEntries<GetADWeaponBullet>(ammo);
        if (!entries.empty()) entries.front()->Select();
      },
      [&] {
        if (ammo->activeSelf()) hud->ClosedBulletPanel();
      });
  FlyBtnManager* fly = FlyBtnManager::_Instance(w);
  SceneObject* flyPanel = fly ? fly->panel() : nullptr;
  answerOffer(
      fly_, flyPanel && flyPanel->activeSelf(), now,
      [&] {
        // The choices in the panel's order; the first whose advertisement is ready.
        static constexpr std::pair<const char*, void (FlyBtnManager::*)()> kChoices[] = {
            {"78", &FlyBtnManager::FightClick},
            {"80", &FlyBtnManager::PropClick},
            {"81", &FlyBtnManager::SurvivalClick},
            {"79", &FlyBtnManager::TrapClick}};
        for (const auto& [placement, click] : kChoices)
          if (placementReady(placement)) {
            (fly->*click)();
            return;
          }
      },
      [&] {
        if (flyPanel->activeSelf()) fly->HideFight();
      });
  // The drifting button while the player falls: tapped once a reaction time after it shows (its
  // panel is answered above from the next frame on); declining leaves it alone.
  SceneObject* drifting = fly ? fly->currengFlyBtn.get() : nullptr;
  bool driftingShown = drifting && drifting->activeInHierarchy();
  if (!driftingShown) flyButtonTapped_ = false;
  answerOffer(
      flyButton_, driftingShown && !flyButtonTapped_ && !(flyPanel && flyPanel->activeSelf()), now,
      [&] {
        flyButtonTapped_ = true;
        fly->ShowAward();
      },
      [] {});
  AirPackagePanel* package = AirPackagePanel::_Instance(w);
  answerOffer(
      airPackage_, package && package->airPackage && package->airPackage->activeSelf(), now,
      [&] { package->Get(); },
      [&] {
        if (package->airPackage->activeSelf()) package->Hide();
      });
}

bool HeadlessPlayer::reacted(double now) {
  if (stateSince_ < 0) stateSince_ = now;
  if (now - stateSince_ < reactionSeconds) return false;
  stateSince_ = -1;
  return true;
}

bool HeadlessPlayer::resultSettled() const {
  return state_ >= kLeave && match_ == Valkor::of(world()).NetworkGameplay.get();
}

void HeadlessPlayer::onFrame() {
  World& w = world();
  double now = w.time().realtimeSinceStartup;
  PlayerHUDCanvas* hud = Valkor::of(w).Hud.get();
  answerTeamMenu(now);
  answerOffers(now);
  // A paused offer comes first: the result screens wait behind it.
  if ((hud && hud->showgift) || ammo_.seen >= 0 || fly_.seen >= 0 || airPackage_.seen >= 0) return;
  // Every match has its own result screen to answer.
  if (const void* match = Valkor::of(w).NetworkGameplay.get(); match != match_) {
    match_ = match;
    state_ = kDecide;
    stateSince_ = -1;
    reviveAsked_ = false;
  }
  if (EndMatchHUD* screen = policy.answerResults ? shownResult(w) : nullptr) {
    resultStep(*screen, now);
    return;
  }
  if (MainMenuManager::menu(w)) menuStep(now);
}

void HeadlessPlayer::resultStep(EndMatchHUD& screen, double now) {
  switch (state_) {
    case kDecide:
      if (!screen.reviveOffered()) {
        state_ = kSettle;
        return;
      }
      // Asked: the advertisement runs; still on the offer after the player's patience, it did not
      // pay and the player gives up.
      if (reviveAsked_) {
        if (now - askedAt_ < adPatienceSeconds) return;
      } else {
        if (!reacted(now)) return;
        if (policy.revive) {
          reviveAsked_ = true;
          askedAt_ = now;
          screen.GetRelive();
          return;
        }
      }
      screen.WaiveRelive();
      stateSince_ = -1;
      state_ = kSettle;
      return;
    case kSettle:
      if (!reacted(now)) return;
      screen.ShowSettlement();
      state_ = policy.doubleCoins ? kDouble : kLeave;
      return;
    case kDouble:
      if (!reacted(now)) return;
      coinsBeforeDouble_ = screen.allCoin;
      askedAt_ = now;
      screen.ADDoubleGoin();
      state_ = kWaitDouble;
      return;
    case kWaitDouble:
      if (screen.allCoin == coinsBeforeDouble_ && now - askedAt_ < adPatienceSeconds) return;
      state_ = kLeave;
      return;
    case kLeave:
      if (policy.matches <= 0 || !reacted(now)) return;
      state_ = kDone;
      ++matchesFinished;
      if (matchesFinished < policy.matches)
        screen.AgainGmae();
      else
        screen.QutGame();
      return;
    default:
      return;
  }
}

namespace {
// Taps a button when it is showing and takes taps.
bool tap(Button* b) {
  if (!b || !b->object().activeInHierarchy() || !b->interactable) return false;
  b->onClick.call();
  return true;
}
Button* buttonOf(const Ref<SceneObject>& o) { return o ? o->getComponent<Button>() : nullptr; }
bool showing(const Ref<SceneObject>& o) { return o && o->activeInHierarchy(); }
void closePanel(SceneObject& o) {
  if (auto* p = o.getComponent<PanelInstance>())
    p->OpenPanel(false);
  else
    o.setActive(false);
}
}  // namespace

bool HeadlessPlayer::answerPopups(double now) {
  HomeMenuManager* home = world().findObjectOfType<HomeMenuManager>();
  if (!home) return false;
  SceneObject* sign = home->signPanel.get();
  SceneObject* wheel = home->panelLuckdraw.get();
  bool signOpen = sign && sign->activeInHierarchy();
  bool wheelOpen = wheel && wheel->activeInHierarchy();
  if (!signOpen) signTapped_ = false;
  if (!wheelOpen) wheelTapped_ = false;
  if (!signOpen && !wheelOpen) {
    popupSince_ = -1;
    return false;
  }
  if (popupSince_ < 0) popupSince_ = now;
  if (now - popupSince_ < reactionSeconds) return true;
  popupSince_ = now;
  if (signOpen) {
    auto* cal = sign->getComponent<SignReward>();
    if (policy.signIn && cal) {
      if (!cal->btn.empty() && tap(buttonOf(cal->btn[0]))) {
        signTapped_ = true;  // collected
        return true;
      }
      if (!signTapped_)
        for (const Ref<SceneObject>& b : cal->signBtn)
          if (tap(buttonOf(b))) return true;
    }
    closePanel(*sign);
    return true;
  }
  auto* w = wheel->getComponent<MyTestWhell>();
  if (policy.spinWheel && w) {
    // Spinning, or settled and about to report its prize.
    if (wheelTapped_ && (w->CurState() != WhellMgr::State::None || w->OnFinish)) return true;
    for (const Ref<SceneObject>& prize : {w->panel_coin, w->panel_character, w->panel_extra, w->panel_changecharacter})
      if (showing(prize)) {
        for (Button* b : prize->getComponentsInChildren<Button>())
          if (tap(b)) return true;
        prize->setActive(false);
        return true;
      }
    if (!wheelTapped_ && tap(w->lettoryBtn.get())) {
      wheelTapped_ = true;
      return true;
    }
    // The close button shows a moment after the panel opens.
    if (w->closedBtn && !w->closedBtn->object().activeSelf()) return true;
  }
  closePanel(*wheel);
  return true;
}

void HeadlessPlayer::menuStep(double now) {
  if (!policy.startFromMenu) return;
  // Every visit's pop-ups are answered, also on the way to a match started by "again".
  if (answerPopups(now) || menuStarted_ || finished()) return;
  if (!reacted(now)) return;
  menuStarted_ = true;
  if (MainMenuManager* menu = MainMenuManager::menu(world())) {
    if (policy.lanHost)
      menu->HostGame();
    else
      menu->StartSinglePlayer();
  }
}

}  // namespace valkor
