/*
 * Keeps the players and team names of a match on the server and carries them to clients as one
 * string. Server edits end in rewrite, which stores the toText form in PlayersData; a client
 * rebuilds both vectors with fromText, from onStartClient for the initial state and from
 * OnPlayersData for later changes. The separators are not escaped in the text, so names have to
 * pass through clean before they enter the list.
 */
#include "game/match/players_manager.h"

#include <algorithm>
#include <charconv>

#include "engine/utf8.h"

namespace valkor {

namespace {
constexpr size_t kMaxNameBytes = 32;

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // The loop runs one step past the last character so that the final piece is stored too: "a,b,"
  // gives "a", "b" and an empty piece. The end test comes first, which keeps s[i] in range.
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

int toInt(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole piece must be a number; "12x", an empty piece or an overflowing value gives 0.
  return ec == std::errc() && p == s.data() + s.size() ? v : 0;
}

std::string_view at(const std::vector<std::string_view>& list, size_t i) { return i < list.size() ? list[i] : std::string_view(); }
}  // namespace

void PlayersManager::describeNet(NetOps<PlayersManager>& n) { n.sync(VALKOR_SYNCED(PlayersManager, PlayersData), 0); }

void PlayersManager::onCreate() {
  PlayerList.clear();
  TeamsList.clear();
}

void PlayersManager::onStartClient() {
  // The initial state does not run the change reaction; read the list it carried.
  if (!isServer()) fromText(PlayersData.get(), PlayerList, TeamsList);
}

std::string PlayersManager::clean(std::string_view name) {
  // Bytes that start no character become "?" here, as the wire would send them: the host's list
  // and every client's copy read the same.
  std::string out;
  // The unsigned type matters: as signed values, bytes of multi-byte characters could be negative
  // and count as control characters. "A,B|C" becomes "A_B_C".
  for (unsigned char c : utf8::replaceIllFormed(utf8::prefix(name, kMaxNameBytes)))
    out += (c == ',' || c == '|' || c < 0x20 || c == 0x7F) ? '_' : static_cast<char>(c);
  return out;
}

std::string PlayersManager::toText(const std::vector<PlayerData>& players, const std::vector<std::string>& teams) {
  std::string ids, teamCol, scores, deads, names, teamNames;
  for (const PlayerData& p : players) {
    if (p.ID == -1) continue;
    ids += std::to_string(p.ID) + ",";
    teamCol += p.Team + ",";
    scores += std::to_string(p.Score) + ",";
    deads += std::to_string(p.Dead) + ",";
    names += p.Name + ",";
  }
  for (auto& t : teams) teamNames += t + ",";
  // Player 7 "Bob" of team "A" with score 2 and one death, and the team list "A", give
  // "7,|A,|2,|1,|Bob,|A,".
  return ids + "|" + teamCol + "|" + scores + "|" + deads + "|" + names + "|" + teamNames;
}

void PlayersManager::fromText(std::string_view text, std::vector<PlayerData>& players, std::vector<std::string>& teams) {
  players.clear();
  teams.clear();
  auto parts = split(text, '|');
  if (parts.size() <= 5) return;
  auto ids = split(parts[0], ','), teamCol = split(parts[1], ','), scores = split(parts[2], ',');
  auto deads = split(parts[3], ','), names = split(parts[4], ','), teamNames = split(parts[5], ',');
  for (size_t i = 0; i < ids.size(); ++i) {
    // The comma after the last id leaves an empty piece. Skipping it does not shift the other
    // columns, which are read by the same index.
    if (ids[i].empty()) continue;
    PlayerData p;
    p.ID = toInt(ids[i]);
    p.Score = toInt(at(scores, i));
    p.Dead = toInt(at(deads, i));
    p.Name = std::string(at(names, i));
    p.Team = std::string(at(teamCol, i));
    players.push_back(std::move(p));
  }
  for (auto t : teamNames)
    if (std::find(teams.begin(), teams.end(), t) == teams.end()) teams.emplace_back(t);
}

void PlayersManager::OnPlayersData(std::string text) { fromText(text, PlayerList, TeamsList); }

void PlayersManager::rewrite() { PlayersData = toText(PlayerList, TeamsList); }

PlayerData PlayersManager::GetPlayerData(int id) const {
  for (auto& p : PlayerList)
    if (p.ID == id) return p;
  // An unknown id gives a default record with score 0 and an empty name, which ScoreManager relies
  // on for a killer of -1.
  return {};
}

void PlayersManager::UpdatePlayerInfo(int id, const std::string& name, const std::string& team) {
  std::string n = clean(name), t = clean(team);
  if (std::find(TeamsList.begin(), TeamsList.end(), t) == TeamsList.end()) TeamsList.push_back(t);
  // Score and deaths start at 0, also when the id is already listed and its record is replaced.
  PlayerData rec{id, 0, t, 0, n};
  auto it = std::find_if(PlayerList.begin(), PlayerList.end(), [&](auto& p) { return p.ID == id; });
  if (it == PlayerList.end())
    PlayerList.push_back(rec);
  else
    *it = rec;
  rewrite();
}

void PlayersManager::AddScore(int id, int score, int dead) {
  auto it = std::find_if(PlayerList.begin(), PlayerList.end(), [&](auto& p) { return p.ID == id; });
  if (it == PlayerList.end()) return;
  it->Score += score;
  it->Dead += dead;
  rewrite();
}

void PlayersManager::RemovePlayer(int id) {
  world().log().info(std::to_string(id) + " Removed");
  auto it = std::find_if(PlayerList.begin(), PlayerList.end(), [&](auto& p) { return p.ID == id; });
  if (it != PlayerList.end()) {
    // Copied first, because erasing the record invalidates the iterator, and the team name is
    // still needed to see whether anyone is left in it.
    std::string team = it->Team;
    PlayerList.erase(it);
    if (std::none_of(PlayerList.begin(), PlayerList.end(), [&](auto& p) { return p.Team == team; }))
      std::erase(TeamsList, team);
  }
  rewrite();
}

}  // namespace valkor
