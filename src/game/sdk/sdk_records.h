#pragma once
// The JSON records exchanged with the SDK plug-in, fields in the order they are written.

#include <optional>
#include <string>
#include <string_view>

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

// The configuration as JSON text fit for a log line: the identifiers of the application and the
// device (CPID, APPID, OAID) masked to their last four characters.
inline std::string forLog(const AppConfig& c) {
  AppConfig masked = c;
  for (std::string* id : {&masked.CPID, &masked.APPID, &masked.OAID})
    if (!id->empty()) *id = maskId(*id);
  return toJsonText(masked);
}

// The age-rating document's data: the minimum age and the rating text (shown as plain text).
struct AgeData {
  int age = 0;
  std::string info;
  VALKOR_RECORD(age, info)
};

// The age-rating document at AGEURL.
struct AgeConfig {
  int result = 0;
  AgeData data;
};

// No value, and the reason in *error, for a text that is not such a document. A missing `data`
// keeps its defaults, as a missing field of any record does.
inline std::optional<AgeConfig> parseAgeConfig(std::string_view text, std::string* error = nullptr) {
  struct Head {
    int result = 0;
    VALKOR_RECORD(result)
  };
  auto j = parseJsonText(text, error);
  if (!j) return std::nullopt;
  auto head = recordFromJson<Head>(*j, error);
  if (!head) return std::nullopt;
  AgeConfig out;
  out.result = head->result;
  auto it = j->find("data");
  if (it != j->end() && !it->is_null()) {
    auto data = recordFromJson<AgeData>(*it, error);
    if (!data) {
      if (error) *error = "data: " + *error;
      return std::nullopt;
    }
    out.data = *data;
  }
  return out;
}

}  // namespace valkor
