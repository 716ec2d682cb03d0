#pragma once
// The JSON records exchanged with the SDK plug-in, fields in the order they are written.

#include <string>

#include "platform/json_record.h"
#include "platform/privacy.h"

namespace valkor {

// A state answer (ThreadGetState).
struct Data {
  std::string id, state, timeInterval, totalClickTime, act;
  VALKOR_RECORD(id, state, timeInterval, totalClickTime, act)
};

// A native advertisement's image (GetImageBytes); image is the Base64 of an image file and adRPB
// a decimal 0-100.
struct ImageMessage {
  std::string id, title, message, image, adRPB;
  VALKOR_RECORD(id, title, message, image, adRPB)
};

// Where a native or banner advertisement goes: the top-left corner measured from the top-left of
// the screen, and the size, in whole pixels.
struct AdsJson {
  int width = 0, height = 0, x = 0, y = 0;
  std::string scene_name;
  VALKOR_RECORD(width, height, x, y, scene_name)
};

struct AdsJsonBtn {
  int btn_width = 0, btn_height = 0, btn_x = 0, btn_y = 0;
  float btn_alpha = 1;
  std::string btn_name;
  bool btn_isscale = false;
  VALKOR_RECORD(btn_width, btn_height, btn_x, btn_y, btn_alpha, btn_name, btn_isscale)
};

// The application configuration (U3dCallIOSBackAppIdCpId). OAID is an advertising id.
struct AppConfig {
  std::string CPID, APPID, OAID, AGEURL, GAMENAME, LOGOURL, ZZQR, RZDJNum, CBDW, SPWH, CBWH;
  VALKOR_RECORD(CPID, APPID, OAID, AGEURL, GAMENAME, LOGOURL, ZZQR, RZDJNum, CBDW, SPWH, CBWH)
};

// The configuration as JSON text fit for a log line: the advertising id masked.
inline std::string forLog(const AppConfig& c) {
  AppConfig masked = c;
  if (!masked.OAID.empty()) masked.OAID = maskId(masked.OAID);
  return toJsonText(masked);
}

}  // namespace valkor
