/*
 * Runs a native icon advertisement from request to click. A picture is requested at start and then
 * periodically, and the bridge's answer reaches ShowImage, which either hides the widget and
 * blocks clicks or shows it and starts a routine that sets the picture at the end of the frame.
 * isCanClick carries that outcome to BtnClick.
 */
#include "game/sdk/get_ad_icon.h"

#include <charconv>

#include "platform/image.h"
#include "game/sdk/unity_call_sdk.h"

namespace valkor {

namespace {
void setShown(const Ref<SceneObject>& o, bool on) {
  if (SceneObject* p = o.get()) p->setActive(on);
}
void setShown(const Ref<Image>& i, bool on) {
  if (Image* p = i.get()) p->object().setActive(on);
}
}  // namespace

// The whole text must be consumed: "35" gives 35, while "35%", "+35", an empty string and a number
// too large for int give 0. A minus sign is accepted, so "-5" gives -5.
int parseRPB(const std::string& text) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 0;
  return v;
}

void GetADIcon::onStart() {
  std::string state = UnityCallSDK::U3dCallSDKReturnString(kPlacement, {kPlacement});
  world().log().info("zn原生icon广告状态：" + UnityCallSDK::field(state, 0));
  if (UnityCallSDK::field(UnityCallSDK::U3dCallSDKReturnString(kPlacement, {kPlacement}), 0) == "1")
    requestPicture();
  else
    hideAll();
}

void GetADIcon::requestPicture() {
  // The answer may arrive after this component is destroyed, so the handler holds a Ref and checks
  // it instead of capturing this.
  Ref<GetADIcon> self(this);
  UnityCallSDK::SendGetImageID(kPlacement, [self](const std::vector<uint8_t>& bytes, const std::string&,
                                                  const std::string&, const std::string& adRPB) {
    if (GetADIcon* icon = self.get()) icon->ShowImage(bytes, adRPB);
  });
}

void GetADIcon::onFrame() {
  UnityCallSDK* sdk = world().state<UnityCallSDK::Shared>().Instance.get();
  if (!sdk || !sdk->adiconbool || world().time().timeScale == 0) return;
  // A period of 0 or less is "off": the icon keeps the picture it has.
  if (sdk->adicontimer <= 0) return;
  time += static_cast<float>(world().time().deltaTime);
  if (time >= static_cast<float>(sdk->adicontimer)) {
    requestPicture();
    // Restarts from zero, so any overshoot is dropped: with a period of 30, reaching 30.02 still
    // means a full 30 seconds until the next request.
    time = 0;
  }
}

void GetADIcon::hideAll() {
  setShown(normal, false);
  setShown(fullScreen, false);
  setShown(logo, false);
  setShown(_image_only, false);
}

void GetADIcon::ShowImage(const std::vector<uint8_t>& bytes, const std::string& adRPB) {
  std::string why;
  // Empty bytes skip the decoder, so they hide the widget without an error in the log.
  auto img = bytes.empty() ? std::nullopt : decodeImage(bytes, &why);
  if (!img) {
    if (!bytes.empty()) world().log().error("native icon picture not shown: " + why);
    hideAll();
    isCanClick = false;
    return;
  }
  setShown(normal, true);
  setShown(logo, true);
  setShown(fullScreen, false);
  RPB = parseRPB(adRPB);
  // The upper bound is exclusive, so r is 0 to 100. An RPB of 0 or less never shows fullScreen, 30
  // shows it for 30 of the 101 values, and anything above 100 always does.
  int r = world().random().range(0, 101);
  if (r < RPB) setShown(fullScreen, true);
  setShown(_image_only, true);
  auto tex = std::make_shared<Texture>();
  tex->name = "native icon";
  tex->width = img->width;
  tex->height = img->height;
  tex->rgba = std::move(img->rgba);
  startRoutine(showPicture(std::move(tex)));
  isCanClick = true;
}

// The routine shares ownership of the texture, which keeps the pixels alive across the waits. The
// image is looked up after the first wait because it may be gone by then.
Routine GetADIcon::showPicture(std::shared_ptr<const Texture> texture) {
  co_await endOfFrame();
  if (Image* img = _image_only.get()) img->picture = Sprite::whole(texture, {0.5f, 0.5f});
  co_await endOfFrame();
  setShown(logo, true);
}

// The widget returns to its normal form even if the placement isn't ready and no click is
// reported. isCanClick stays true, so further clicks are accepted.
void GetADIcon::BtnClick() {
  if (!isCanClick) return;
  if (UnityCallSDK::isReady(UnityCallSDK::U3dCallSDKReturnString(kPlacement, {kPlacement})))
    UnityCallSDK::OnlyMsgCallSDK(kPlacement, {kPlacement});
  setShown(normal, true);
  setShown(fullScreen, false);
}

}  // namespace valkor
