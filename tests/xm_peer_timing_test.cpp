// Order and row timing against libxmp: the built-in module and every XM test module MXM holds,
// exported to XM and played by libxmp, must pass through the same orders and rows at the same
// times as our sequencer does with the MXM image (libxmp's tick is 2.5/BPM s, ours 2,983,615
// timer ticks / BPM, 0.02 % longer). A table of every module is printed; the test fails on any
// disagreement outside the two pattern-loop quirk modules listed below.
#include <gtest/gtest.h>

#if __has_include(<xmp.h>) && defined(PLONK_XM_TESTS)
#include <xmp.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data/music_module.h"
#include "module/module_file.h"
#include "module/song_timing.h"
#include "module/xm_reader.h"
#include "platform/platform.h"

namespace {

struct Row {
  double ms;
  int order, row;
};

std::vector<Row> OurRows(const std::vector<uint8_t>& image, double& songMs) {
  SongTiming timing;
  std::string error;
  EXPECT_TRUE(MeasureSong(image, 1u << 20, timing, error)) << error;
  std::vector<Row> rows;
  for (const RowStart& start : timing.rowStarts)
    if (rows.empty() || rows.back().order != start.order || rows.back().row != start.row)
      rows.push_back({double(start.time) * 1000.0 / double(TimerHz), start.order, start.row});
  songMs = timing.seconds * 1000.0;
  return rows;
}

std::vector<Row> XmpRows(const std::vector<uint8_t>& xm, double& songMs) {
  std::vector<Row> rows;
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, xm.data(), long(xm.size())) != 0) {
    xmp_free_context(context);
    songMs = -1;
    return rows;
  }
  xmp_start_player(context, 48000, 0);
  double ms = 0;
  xmp_frame_info info;
  while (xmp_play_frame(context) == 0) {
    xmp_get_frame_info(context, &info);
    if (info.loop_count > 0 || ms > 3600e3) break;
    if (rows.empty() || rows.back().order != info.pos || rows.back().row != info.row)
      rows.push_back({ms, info.pos, info.row});
    ms += info.frame_time / 1000.0;
  }
  songMs = ms;
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return rows;
}

struct Comparison {
  std::string difference;  // empty: the same
  double worstMs = 0;
};

Comparison Compare(const std::vector<Row>& ours, const std::vector<Row>& theirs) {
  Comparison c;
  size_t n = ours.size() < theirs.size() ? ours.size() : theirs.size();
  char text[160];
  for (size_t i = 0; i < n; i++) {
    if (ours[i].order != theirs[i].order || ours[i].row != theirs[i].row) {
      std::snprintf(text, sizeof text, "row start %zu: ours order %d row %d, libxmp order %d row %d", i,
                    ours[i].order, ours[i].row, theirs[i].order, theirs[i].row);
      c.difference = text;
      return c;
    }
    double allowed = 1.0 + theirs[i].ms * 0.0003;
    double off = std::fabs(ours[i].ms - theirs[i].ms);
    c.worstMs = off > c.worstMs ? off : c.worstMs;
    if (off > allowed) {
      std::snprintf(text, sizeof text, "order %d row %d starts at %.1f ms, libxmp %.1f ms", ours[i].order,
                    ours[i].row, ours[i].ms, theirs[i].ms);
      c.difference = text;
      return c;
    }
  }
  if (ours.size() != theirs.size()) {
    std::snprintf(text, sizeof text, "%zu row starts, libxmp %zu", ours.size(), theirs.size());
    c.difference = text;
  }
  return c;
}

using Modules = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Every module through the same orders and rows at the same times as libxmp plays its export.
void ExpectLibxmpTiming(const Modules& modules) {
  // FastTracker II's pattern-loop quirks (a loop's row left in force after a break, loops
  // combined with jumps), where the peers disagree with each other too: openmpt123's song
  // lengths differ from libxmp's and ours. What FastTracker II does there is judged by the
  // replayer checks, from the voice these modules play.
  const std::set<std::string> libxmpDiffers = {"openmpt/PatLoop-Break", "openmpt/PatLoop-Various"};
  int same = 0;
  std::printf("%-36s %8s %8s %10s %10s  %s\n", "module", "rows", "libxmp", "song ms", "libxmp ms", "difference");
  for (const auto& [name, image] : modules) {
    std::vector<uint8_t> xm;
    mxm::ConversionLog log;
    std::string error;
    ASSERT_TRUE(mxm::ExportXm(image.data(), image.size(), false, xm, log, error)) << name << ": " << error;
    double ourMs = 0, theirMs = 0;
    std::vector<Row> ours = OurRows(image, ourMs), theirs = XmpRows(xm, theirMs);
    ASSERT_GE(theirMs, 0) << name << ": libxmp cannot load the exported XM";
    Comparison c = Compare(ours, theirs);
    std::printf("%-36s %8zu %8zu %10.1f %10.1f  %s\n", name.c_str(), ours.size(), theirs.size(), ourMs, theirMs,
                c.difference.empty() ? "same" : c.difference.c_str());
    if (c.difference.empty()) same++;
    else if (!libxmpDiffers.count(name)) ADD_FAILURE() << name << ": " << c.difference;
  }
  std::printf("%d of %zu modules pass through the same orders and rows at the same times\n", same, modules.size());
}

TEST(XmPeerTiming, BuiltInModuleAsLibxmpPlaysTheExportedXm) {
  ExpectLibxmpTiming({{"builtin", std::vector<uint8_t>(MusicModule, MusicModule + MusicModuleBytes)}});
}

TEST(XmPeerTiming, XmTestModulesAsLibxmpPlaysTheExportedXm) {
  Modules modules;
  std::set<std::string> files;
  if (std::filesystem::is_directory(PLONK_XM_TESTS))
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PLONK_XM_TESTS))
      if (entry.path().extension() == ".xm") files.insert(entry.path().string());
  if (files.empty()) GTEST_SKIP() << "no XM test modules at " << PLONK_XM_TESTS << " (-DPLONK_XM_TESTS=DIR)";
  for (const std::string& file : files) {
    std::vector<uint8_t> data, image;
    std::string error;
    mxm::ConversionLog log;
    ASSERT_TRUE(mxm::ReadWholeFile(file.c_str(), data, error)) << error;
    if (!mxm::ImportXm(data.data(), data.size(), false, image, log, error)) continue;  // not held
    std::filesystem::path path(file);
    modules.push_back({path.parent_path().filename().string() + "/" + path.stem().string(), image});
  }
  ExpectLibxmpTiming(modules);
}

}  // namespace
#else
TEST(XmPeerTiming, NeedsLibxmp) { GTEST_SKIP() << "libxmp-dev or the XM test modules' location is missing"; }
#endif
