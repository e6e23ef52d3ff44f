// PeerRender: libxmp plays the XM file, as a peer for modules with no check of their own.
#include "xm_check.h"

#if __has_include(<xmp.h>)
#include <xmp.h>

bool PeerRender(const std::vector<uint8_t>& xm, uint32_t rate, uint64_t frames, int startOrder,
                int solo, Stereo& sound) {
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, xm.data(), long(xm.size())) != 0) {
    xmp_free_context(context);
    return false;
  }
  xmp_start_player(context, int(rate), 0);
  xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
  xmp_set_player(context, XMP_PLAYER_MIX, 100);  // full stereo separation, as FastTracker II
  if (startOrder > 0) xmp_set_position(context, startOrder);
  if (solo >= 0)
    for (int c = 0; c < XMP_MAX_CHANNELS; c++) xmp_channel_mute(context, c, c == solo ? 0 : 1);
  sound.assign(2 * frames, 0);
  xmp_play_buffer(context, sound.data(), int(sound.size() * 2), 1);
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return true;
}

bool PeerTrace(const std::vector<uint8_t>& xm, size_t ticks, std::vector<PeerTick>& trace) {
  trace.clear();
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, xm.data(), long(xm.size())) != 0) {
    xmp_free_context(context);
    return false;
  }
  xmp_start_player(context, 48000, 0);
  xmp_frame_info info;
  for (size_t k = 0; k < ticks; k++) {
    if (xmp_play_frame(context) != 0) break;
    xmp_get_frame_info(context, &info);
    PeerTick tick{};
    tick.order = uint16_t(info.pos);
    tick.row = uint16_t(info.row);
    for (int c = 0; c < 32 && c < XMP_MAX_CHANNELS; c++) {
      const xmp_channel_info& ci = info.channel_info[c];
      // libxmp's periods are Amiga periods in 1/1024: C-4 (8,363 values a second) is 1712 * 1024.
      tick.channels[c].frequency = ci.period ? 8363.0 * 1712.0 * 1024.0 / ci.period : 0.0;
      tick.channels[c].volume = ci.volume;
      tick.channels[c].panning = ci.pan;
    }
    trace.push_back(tick);
  }
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return true;
}
#else
bool PeerTrace(const std::vector<uint8_t>&, size_t, std::vector<PeerTick>&) { return false; }
bool PeerRender(const std::vector<uint8_t>&, uint32_t, uint64_t, int, int, Stereo&) { return false; }
#endif
