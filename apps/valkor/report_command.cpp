/*
 * Draws a recorded match as a picture: the recording is checked against the content, collected
 * into a report and written to a file. Each stage needs the one before it, and the first failure
 * ends the command with a message.
 */
#include <cstdio>

#include "commands.h"
#include "engine/utf8.h"
#include "match_picture.h"
#include "match_report.h"
#include "recording_setup.h"

namespace valkor {

namespace {

struct ReportArgs {
  std::string file;
  std::string out;
  int width = 1600;
  std::string dataDir;
};

int runReport(const ReportArgs& a) {
  Recording rec;
  std::string error;
  // The recording must match the content in dataDir, because the report is collected from both
  // together.
  if (!loadCheckedRecording(a.file, a.dataDir, rec, error)) {
    std::fprintf(stderr, "valkor report: %s\n", utf8::printable(error).c_str());
    return 2;
  }
  ContentData data;
  if (!content::load(a.dataDir, data, error)) {
    std::fprintf(stderr, "valkor report: %s\n", error.c_str());
    return 2;
  }
  MatchReport report = collectReport(data, rec);
  PictureOptions po;
  po.width = a.width;
  // A picture that cannot be written returns 1, while an unusable recording or content returns 2.
  if (!writeMatchPicture(report, a.out, po, error)) {
    std::fprintf(stderr, "valkor report: %s\n", utf8::printable(error).c_str());
    return 1;
  }
  // The height is not an option; it is computed from the width.
  std::printf("wrote %s: %d x %d, %zu paths, %zu circles, %zu deaths, %zu placings\n", a.out.c_str(), po.width,
              pictureHeight(po.width), report.paths.size(), report.circles.size(), report.deaths.size(),
              report.placings.size());
  return 0;
}

}  // namespace

void addReportCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<ReportArgs>();
  // Set before the options are registered, so that capture_default_str() shows this directory in
  // the help.
  args->dataDir = defaultDataDir();
  CLI::App* cmd = app.add_subcommand("report", "Draw a recorded match as one picture (PNG or SVG)");
  cmd->add_option("file", args->file, "the recording (valkor match --record or valkor join --record)")->required();
  cmd->add_option("--out", args->out, "the picture to write: a .png or .svg file")->required();
  cmd->add_option("--width", args->width, "width in pixels")->check(CLI::Range(400, 8000))->capture_default_str();
  cmd->add_option("--data", args->dataDir, "directory of the shipped content")->check(CLI::ExistingDirectory)->capture_default_str();
  cmd->callback([args, &exitCode] { exitCode = runReport(*args); });
}

}  // namespace valkor
