/*
 * Keeps the profile's saved characters in the preferences store and mirrors them in the roster,
 * the badges and the menu preview. Creating, changing and removing write the store first and, once
 * that succeeds, call LoadCharacters, which a frame later rereads the store and rebuilds what is
 * shown. Selecting a badge changes only the roster's SelectedCharacter in memory; SetCharacter
 * copies that choice into the fields a match uses. A reload finds the selection again by its key,
 * so save sets SelectedCharacter before the list is reloaded.
 */
#include "game/frontend/character_creator_canvas.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "engine/pointer.h"
#include "engine/utf8.h"
#include "game/core/game_manager.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/core/word_filter.h"
#include "game/frontend/home_menu_manager.h"
#include "game/netgame/main_menu_manager.h"
#include "game/sdk/unity_call_sdk.h"
#include "platform/pref_keys.h"
#include "platform/services.h"

namespace valkor {

namespace {

// Splits at commas and keeps empty pieces, so callers must skip them: "a,,b" gives three pieces
// and an empty text gives one empty piece. The loop also runs at start == size, which yields the
// empty piece after a trailing comma.
std::vector<std::string> splitList(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The inverse of splitList for keys that are not empty and hold no comma.
std::string joinList(const std::vector<CharacterData>& list) {
  std::string out;
  for (const CharacterData& c : list) {
    if (!out.empty()) out += ',';
    out += c.CharacterKey;
  }
  return out;
}

std::string nameKey(std::string_view key) { return std::string(pref::CHARACTER_) + std::string(key); }
std::string indexKey(std::string_view key) { return std::string(pref::CharacterIndex_) + std::string(key); }

// The framework's saved player records: the "PLAYERS" list and every record named after it.
void clearSavedPlayers(Prefs& p, std::vector<PrefChange>& out) {
  // Only collects the erasures in `out`; nothing changes until the caller commits them together
  // with its own records.
  std::string players = p.getString(pref::PLAYERS);
  // A list that is stored but empty still goes on, so that its record is erased too.
  if (players.empty() && !p.hasKey(pref::PLAYERS)) return;
  for (const std::string& key : splitList(players)) {
    // An empty key would turn each prefix itself into the name of a record to erase.
    if (key.empty()) continue;
    for (std::string_view prefix : {pref::PLAYER_, pref::NAME_, pref::CHARACTERKEY_, pref::ITEM_, pref::EQUIP_,
                                    pref::FPSINDEX, pref::POS, pref::LEVELNAME, pref::FOOD, pref::WATER,
                                    pref::HEALTH})
      out.push_back(PrefChange::erase(std::string(prefix) + key));
  }
  out.push_back(PrefChange::erase(pref::PLAYERS));
}

// The home screen shows the selected character's name; it follows every change of the choice.
void showSelectedName(World& w) {
  if (HomeMenuManager* home = w.findObjectOfType<HomeMenuManager>(true)) home->UpdateName();
}

void openHome(World& w) {
  if (MainMenuManager* menu = MainMenuManager::menu(w)) menu->OpenPanelByNameNoPreviousSave("Home");
}

}  // namespace

std::vector<CharacterData> loadSavedCharacters(Prefs& p) {
  std::vector<CharacterData> out;
  std::set<std::string> seen;
  for (std::string& key : splitList(p.getString(pref::CHARACTERS))) {
    // insert reports false for a key already seen, so "Anna,,Anna" loads a single character and
    // the first place in the list counts.
    if (key.empty() || !seen.insert(key).second) continue;
    CharacterData c;
    c.PlayerName = p.getString(nameKey(key));
    c.CharacterIndex = p.getInt(indexKey(key), 0);
    // The key is moved out last because both record names above are built from it.
    c.CharacterKey = std::move(key);
    out.push_back(std::move(c));
  }
  return out;
}

bool characterNameAllowed(World& w, std::string_view name) {
  if (name.empty()) return false;
  // Comma and bar are refused because the list and the numbered keys use them. U+FFFD is refused
  // as well, being the usual replacement for bytes that cannot be decoded.
  for (char32_t c : utf8::decode(name))
    if (c == U',' || c == U'|' || c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0xfffd) return false;
  std::string ignored;
  // Only whether the filter found something matters here; the text it writes to `ignored` is
  // dropped.
  return !WordFilter::of(w).filter(name, ignored, 1, true, false, "*");
}

std::string selectedCharacterName(World& w) {
  if (CharacterManager* roster = Valkor::of(w).characterManager.get())
    if (!roster->SelectedCharacter.PlayerName.empty()) return roster->SelectedCharacter.PlayerName;
  return pref::read(*platform(w).prefs, pref::user_name).empty()
             ? std::string(pref::kHomeScreenUserName)
             : pref::read(*platform(w).prefs, pref::user_name);
}

CharacterCreatorCanvas* CharacterCreatorCanvas::Instance(World& w) {
  return w.findObjectOfType<CharacterCreatorCanvas>(true);
}

void CharacterCreatorCanvas::onStart() { LoadCharacters(); }

void CharacterCreatorCanvas::showError(bool on) {
  if (SceneObject* t = errorTip.get()) t->setActive(on);
}

void CharacterCreatorCanvas::CreateCharacter() {
  // Without a name field the name is empty, which is refused like any other bad name.
  CreateCharacter(nameInput ? std::string_view(nameInput->text()) : std::string_view());
}

bool CharacterCreatorCanvas::CreateCharacter(std::string_view name) {
  if (!characterNameAllowed(world(), name)) {
    showError(true);
    timeline(world(), "character", "name refused " + quote(name));
    return false;
  }
  // save has already shown the error tip when it fails, so the tip is hidden only after a success.
  if (!save(name, true)) return false;
  showError(false);
  LoadCharacters();
  openHome(world());
  UnityCallSDK::U3dCallFireBase("create_name", "");
  return true;
}

// Stores a new character named `name` (with "user_name", and with the saved player data cleared
// when the player chose it) and selects it.
bool CharacterCreatorCanvas::save(std::string_view name, bool asUserChoice) {
  World& w = world();
  Prefs& p = *platform(w).prefs;
  std::vector<CharacterData> list = loadSavedCharacters(p);
  auto used = [&](const std::string& k) {
    return std::any_of(list.begin(), list.end(), [&](const CharacterData& c) { return c.CharacterKey == k; });
  };
  std::string key(name);
  // With "Anna" and "Anna|2" saved, a third Anna gets the key "Anna|3". A typed name cannot hold a
  // bar, so it never equals a numbered key.
  for (int n = 2; used(key); ++n) key = fmt::format("{}|{}", name, n);
  CharacterData made{std::string(name), key, pref::read(p, pref::INDEX_CRE_CHAR)};
  list.push_back(made);

  // The list, the character's own records and the user name go into one batch, so the list cannot
  // name a character whose records were not stored.
  std::vector<PrefChange> changes = {PrefChange::text(pref::CHARACTERS, joinList(list)),
                                     PrefChange::text(nameKey(key), name),
                                     PrefChange::integer(indexKey(key), made.CharacterIndex),
                                     pref::change(pref::user_name, name)};
  if (asUserChoice) clearSavedPlayers(p, changes);
  // Returns before the game manager and the roster are touched, so a failed write leaves the
  // choice in memory as it was.
  if (WriteStatus st = p.setMany(changes); !st) {
    w.log().error("character not stored: " + st.reason);
    timeline(w, "character", "not stored " + quote(st.reason));
    showError(true);
    return false;
  }
  if (GameManager* gm = Valkor::of(w).gameManager.get()) gm->UserName = std::string(name);
  // The coming reload looks for this key, which keeps the new character selected instead of the
  // first in the list.
  if (CharacterManager* roster = Valkor::of(w).characterManager.get()) roster->SelectedCharacter = made;
  timeline(w, "character", "created " + quote(name));
  return true;
}

void CharacterCreatorCanvas::ChangeCharacter(int index) {
  World& w = world();
  CharacterManager* roster = Valkor::of(w).characterManager.get();
  if (!roster || roster->SelectedCharacter.CharacterKey.empty()) return;
  // The index is stored as given; SetCharacter and placePreview clamp it when they use it. The
  // roster's copy changes only once the write has succeeded.
  if (WriteStatus st = platform(w).prefs->setInt(indexKey(roster->SelectedCharacter.CharacterKey), index); !st) {
    w.log().error("character not stored: " + st.reason);
    return;
  }
  roster->SelectedCharacter.CharacterIndex = index;
  timeline(w, "character", fmt::format("model {}", index));
  LoadCharacters();
}

void CharacterCreatorCanvas::RemoveCharacter(int index) {
  World& w = world();
  Prefs& p = *platform(w).prefs;
  std::vector<CharacterData> list = loadSavedCharacters(p);
  // The index counts in the list just read from the store, the same order in which the badges were
  // numbered by the last load.
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  // The key is copied before the entry goes, as it still names the two records to erase.
  std::string key = list[static_cast<size_t>(index)].CharacterKey;
  list.erase(list.begin() + index);
  std::vector<PrefChange> changes = {PrefChange::text(pref::CHARACTERS, joinList(list)), PrefChange::erase(nameKey(key)),
                                     PrefChange::erase(indexKey(key))};
  if (WriteStatus st = p.setMany(changes); !st) {
    w.log().error("character not removed: " + st.reason);
    return;
  }
  // If the selected character was removed, the reload selects the first one left; if none is left,
  // it creates one.
  LoadCharacters();
}

// Changes the choice in memory only: nothing is stored, and the badges stay as they are.
void CharacterCreatorCanvas::SelectCharacter(const CharacterData& c) {
  if (CharacterManager* roster = Valkor::of(world()).characterManager.get()) roster->SelectedCharacter = c;
  placePreview();
  showSelectedName(world());
}

void CharacterCreatorCanvas::SetCharacter() {
  Valkor& v = Valkor::of(world());
  CharacterManager* roster = v.characterManager.get();
  if (!roster || roster->CharacterPresets.empty()) return;
  const CharacterData& c = roster->SelectedCharacter;
  // With three presets, index 7 becomes 2 and -1 becomes 0. The empty check above is needed
  // because clamp requires a lower bound no greater than the upper one.
  roster->CharacterIndex = std::clamp(c.CharacterIndex, 0, static_cast<int>(roster->CharacterPresets.size()) - 1);
  if (GameManager* gm = v.gameManager.get()) {
    gm->UserName = c.PlayerName;
    gm->CharacterKey = c.CharacterKey;
  }
}

void CharacterCreatorCanvas::LoadCharacters() {
  // Stops a load still waiting for its frame, so several calls within one frame end in a single
  // reload.
  if (loading_) stopRoutine(loading_);
  loading_ = startRoutine(loadRoutine());
}

Routine CharacterCreatorCanvas::loadRoutine() {
  // One frame, so that a list reloaded right after a change reads what the scene has settled.
  co_await nextFrame();
  applyLoaded();
}

void CharacterCreatorCanvas::applyLoaded() {
  World& w = world();
  Prefs& p = *platform(w).prefs;
  std::vector<CharacterData> list = loadSavedCharacters(p);
  CharacterManager* roster = Valkor::of(w).characterManager.get();
  if (list.empty()) {
    // The player always has a character: the default one is made at once. A profile that already
    // holds a player's name (set before characters were saved) keeps it as the character's name.
    std::string stored = pref::read(p, pref::user_name);
    std::string name = characterNameAllowed(w, stored) ? stored : std::string(kDefaultCharacterName);
    // False keeps the framework's saved player data, since the player did not choose this
    // character.
    if (save(name, false)) {
      // Read again so that the list holds exactly what the store now has.
      list = loadSavedCharacters(p);
    } else {
      // Not stored: the run still plays the default character, kept in memory.
      list = {{name, name, 0}};
    }
    openHome(w);
  }
  if (roster) {
    roster->Characters = list;
    auto it = std::find_if(list.begin(), list.end(), [&](const CharacterData& c) {
      return c.CharacterKey == roster->SelectedCharacter.CharacterKey;
    });
    // The list cannot be empty by now, so front() is valid. Copying the found entry also brings in
    // changed values such as a new model index.
    roster->SelectedCharacter = it != list.end() ? *it : list.front();
  }
  if (SceneObject* parent = badgesParent.get()) {
    // Walks a copy of the child list, so destroying a child cannot upset the loop.
    for (SceneObject* child : std::vector<SceneObject*>(parent->children())) w.destroy(child);
    for (size_t i = 0; i < list.size(); ++i) {
      SceneObject* o = w.createObject(fmt::format("CharacterBadge{}", i), parent);
      auto* badge = o->addComponent<CharacterBadge>();
      badge->Character = list[i];
      // Delete passes this position to RemoveCharacter, so it must match the order of the saved
      // list; rebuilding all badges on each load renews it.
      badge->Index = static_cast<int>(i);
      badge->Name = w.createObject("Name", o)->addComponent<Text>();
      badge->Name->setText(list[i].PlayerName);
      // The badge itself plays its character; its delete button removes it.
      Ref<CharacterBadge> ref(badge);
      // Both handlers hold a Ref and test it before use, rather than keeping a bare pointer to the
      // badge.
      o->addComponent<Button>()->onClick.add([ref] {
        if (ref) ref->PlayThisCharacter();
      });
      w.createObject(fmt::format("DeleteCharacter{}", i), o)->addComponent<Button>()->onClick.add([ref] {
        if (ref) ref->Delete();
      });
    }
  }
  // The preview and the home name come last because both read the selection settled above.
  placePreview();
  showSelectedName(w);
}

// The selected character's model at the preview point; the bridge takes the preview's name as the
// local player's, which is also the name of the character spawned from the same template.
void CharacterCreatorCanvas::placePreview() {
  World& w = world();
  CharacterManager* roster = Valkor::of(w).characterManager.get();
  if (!roster || roster->CharacterPresets.empty()) return;
  int index = std::clamp(roster->SelectedCharacter.CharacterIndex, 0, static_cast<int>(roster->CharacterPresets.size()) - 1);
  SceneObject* templ = roster->CharacterPresets[static_cast<size_t>(index)].CharacterPrefab.get();
  // Leaving here, before the old preview is destroyed, keeps that one standing when the preset has
  // no template.
  if (!templ) return;
  if (SceneObject* old = preview.get()) w.destroy(old);
  // The preview stands for the model only: a bare object of the template's name, so nothing of a
  // playable character (its network identity, its controls) exists in the menu.
  SceneObject* at = previewPoint.get();
  SceneObject* o = w.createObject(templ->name, at);
  if (at) {
    o->transform.setPosition(at->transform.position());
    o->transform.setRotation(at->transform.rotation());
  }
  preview = o;
  if (UnityCallSDK* sdk = UnityCallSDK::Instance()) sdk->player = o->name;
}

void CharacterBadge::Delete() {
  if (CharacterCreatorCanvas* c = CharacterCreatorCanvas::Instance(world())) c->RemoveCharacter(Index);
}

void CharacterBadge::PlayThisCharacter() {
  // A badge whose character has no name cannot be chosen.
  if (Character.PlayerName.empty()) return;
  if (CharacterCreatorCanvas* c = CharacterCreatorCanvas::Instance(world())) c->SelectCharacter(Character);
}

// Showing the object again picks up changes made to the store in the meantime.
void CharactersBadgesRefresher::onEnable() {
  if (CharacterCreatorCanvas* c = CharacterCreatorCanvas::Instance(world())) c->LoadCharacters();
}

}  // namespace valkor
