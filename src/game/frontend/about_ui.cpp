/*
 * Fills the about screen in two parts. At start it derives the publisher code and launches two
 * download routines, each of which waits frame by frame, then cleans, splits and shows its text.
 * At each enabling it refreshes the names and the telephone's visibility, without downloading
 * again.
 */
#include "game/frontend/about_ui.h"

#include "engine/utf8.h"
#include "platform/http.h"
#include "game/sdk/channel_manager.h"
#include "game/sdk/startup_settings.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

namespace {

// The text with every byte that starts no well-formed UTF-8 sequence replaced by U+FFFD.
std::string wellFormed(std::string_view s) {
  if (utf8::isWellFormed(s)) return std::string(s);
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8::sequenceLength(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only the one bad byte is skipped, so a good sequence right after it survives.
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string companyOf(World& w) {
  auto* sdk = w.state<UnityCallSDK::Shared>().Instance.get();
  return sdk ? sdk->companyName : std::string();
}

}  // namespace

std::string AboutUI::GetName(World& w, std::string_view companyName) {
  // An empty fragment would be found in every name and hide the entries after it, so it is
  // skipped. The table's order decides when several fragments match.
  for (const Publisher& p : StartupSettings::of(w).publishers)
    if (!p.fragment.empty() && companyName.find(p.fragment) != std::string_view::npos) return p.code;
  return kNone;
}

std::pair<std::string, std::string> AboutUI::splitHalves(std::string_view text) {
  // The count is halved rounding down: five characters give two at the top and three below.
  size_t half = utf8::codePointCount(text) / 2;
  size_t at = 0;
  for (size_t k = 0; k < half && at < text.size(); ++k) {
    size_t n = utf8::sequenceLength(text, at);
    // A byte that starts no sequence counts as one step, so the walk moves on.
    at += n ? n : 1;
  }
  return {std::string(text.substr(0, at)), std::string(text.substr(at))};
}

void AboutUI::onStart() {
  // The code must be set before the routines start, as it is part of their address.
  code_ = GetName(world(), companyOf(world()));
  world().log().info("companyName========" + code_);
  startRoutine(download("yhxy", xy, xyBottom));
  startRoutine(download("yszc", zc, zcBottom));
}

Routine AboutUI::download(std::string file, Ref<Text> top, Ref<Text> bottom) {
  const std::string& base = StartupSettings::of(world()).legalBaseUrl;
  if (base.empty()) {
    world().log().info("info== (no legal-text address; " + file + " is not downloaded)");
    co_return;
  }
  std::string url = base + code_ + "/" + file + ".txt";
  world().log().info("info==" + url);
  auto t = httpGet(world(), {url, HttpRequest::kTextLimit});
  while (!t->isDone) co_await nextFrame();
  if (!t->succeeded) {
    world().log().error("legal text " + file + " not downloaded: " + t->error);
    co_return;
  }
  // Cleaning comes before splitting, so both halves are cut from well-formed text.
  auto [first, rest] = splitHalves(wellFormed(t->text()));
  if (Text* a = top.get()) a->setText(std::move(first));
  if (Text* b = bottom.get()) b->setText(std::move(rest));
}

void AboutUI::onEnable() {
  std::string company = companyOf(world());
  // An empty company name leaves the text as it was.
  if (!company.empty())
    if (Text* t = companyName.get()) t->setText(company);
  if (Text* t = gameName.get())
    t->setText("GameName：" + ChannelManager::Instance(world()).GetGameName());
  bool showPhone =
      UnityCallSDK::field(UnityCallSDK::U3dCallSDKReturnString("100", {"100"}), 0) == "1";
  if (SceneObject* p = phone.get()) p->setActive(showPhone);
}

}  // namespace valkor
