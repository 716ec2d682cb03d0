// Readers of downloaded bytes: the age-rating document, pictures (logo, native advertisements),
// the channel configuration with the compliance text, and the legal texts' split. The first byte
// picks the reader; the rest is the download.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/image.h"
#include "game/frontend/about_ui.h"
#include "game/sdk/get_ad_icon.h"
#include "game/sdk/sdk_records.h"
#include "game/sdk/startup_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace valkor;
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      (void)parseAgeConfig(text);
      break;
    case 1:
      (void)decodeImage(std::span(data + 1, size - 1));
      break;
    case 2:
      if (auto c = parseRecord<AppConfig>(text)) {
        ComplianceTemplate t{{"{ZZQR}{RZDJNum}", "{CBDW}"}, {"{ZZQR}", "{RZDJNum}{SPWH}", "{CBWH}{"}};
        (void)t.format(*c);
        (void)forLog(*c);
        (void)parseRPB(c->CBWH);
      }
      break;
    default:
      (void)AboutUI::splitHalves(text);
      break;
  }
  return 0;
}
