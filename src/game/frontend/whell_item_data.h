#pragma once
// The lucky wheel's prizes and motion settings as data: one entry per wheel sector, in sector
// order, and the wheel's speeds and times. Read from the data folder's "wheel.json"; a missing or
// malformed file is an error and the caller keeps the wheel's built-in settings.

#include <optional>
#include <string>
#include <vector>

#include "platform/json_record.h"

namespace valkor {

// One prize entry. The id is also the sector the wheel stops on.
struct WhellItemData {
  int 奖品ID = 0;    // prize id 0-7
  int 产生概率 = 0;  // chance in percent
  int factor = 0;    // draw threshold; computed from the chances for every entry but the last
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(奖品ID, record::between(0, 7)),
                        VALKOR_REQUIRED(产生概率, record::between(0, 100)),
                        VALKOR_OPTIONAL(factor, record::between(0, 100)))
};

struct WhellSettings {
  std::vector<WhellItemData> allDatas;
  int velocity = 3000;          // degrees per second at full speed
  float deltaStopValue = 2;     // degrees from the stop angle at which the wheel settles
  float AcceleateTime = 1;      // seconds to full speed
  float _minTime = 3;           // seconds spun before settling may begin
  float _autoStopTime = 3;      // seconds of real time before a stop angle is chosen
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(allDatas, record::count(0, 8)),
                        VALKOR_OPTIONAL(velocity, record::between(1, 100000)),
                        VALKOR_OPTIONAL(deltaStopValue, record::between(0.01, 45)),
                        VALKOR_OPTIONAL(AcceleateTime, record::between(0.01, 60)),
                        VALKOR_OPTIONAL(_minTime, record::between(0, 600)),
                        VALKOR_OPTIONAL(_autoStopTime, record::between(0, 600)))
};

// The settings in <dataDir>/wheel.json, or none with the reason in error.
std::optional<WhellSettings> loadWhellSettings(const std::string& dataDir, std::string* error = nullptr);

}  // namespace valkor
