/*
 * Leaves parsing and range checks to the record reader and passes error through.
 */
#include "game/frontend/whell_item_data.h"

namespace valkor {

std::optional<WhellSettings> loadWhellSettings(const std::string& dataDir, std::string* error) {
  return recordFromFile<WhellSettings>(dataDir + "/wheel.json", error);
}

}  // namespace valkor
