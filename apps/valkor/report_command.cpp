#include <cstdio>

#include "commands.h"

namespace valkor {

void addReportCommand(CLI::App& app, int& exitCode) { (void)app; (void)exitCode; }

}  // namespace valkor
