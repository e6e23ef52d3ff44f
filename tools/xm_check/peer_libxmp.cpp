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
#else
bool PeerRender(const std::vector<uint8_t>&, uint32_t, uint64_t, int, int, Stereo&) { return false; }
#endif
