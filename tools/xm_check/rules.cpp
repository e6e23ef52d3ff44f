// The rule of every XM test module, as the modules' own description gives it. Every openmpt
// module that carries FastTracker II's recording (a long sample panned hard right) is held
// against it.
#include "xm_check.h"

const ModuleRule ModuleRules[] = {
    {"openmpt/EnvLoops.xm", Rule::Ft2Recording},
    {"openmpt/EnvOff.xm", Rule::Ft2Recording},
    // Channel 1 plays the inverted sample and writes out with volume-column panning what channel
    // 0's panning envelope does: the two cancel.
    {"openmpt/PanSustainRelease.xm", Rule::Silent},
    // The same with 8xx for channel 0's panning envelope after Lxx.
    {"openmpt/SetEnvPos.xm", Rule::Silent},
    {"openmpt/FT2PanLaw.xm", Rule::Ft2Stereo},
    {"openmpt/AutoVibratoSweepKeyOff.xm", Rule::Ft2Recording},
    {"openmpt/VibratoWaveforms.xm", Rule::Ft2Recording},
    {"openmpt/TremoloVibrato.xm", Rule::Ft2Recording},
    {"openmpt/TonePortamentoMemory.xm", Rule::Ft2Recording},
    {"openmpt/3xx-no-old-samp.xm", Rule::Ft2Recording},
    {"openmpt/PortaResetDirection.xm", Rule::Silent},
    {"openmpt/Porta-LinkMem.xm", Rule::LeftEqualsRight},
    {"openmpt/ArpeggioClamp.xm", Rule::Ft2Recording},
    {"openmpt/VolColDelay.xm", Rule::Ft2Recording},
    {"openmpt/FineVol-LinkMem.xm", Rule::Silent},
    // After some quiet noise a voice says "success" (instruments 2 and 3, on the rows 2 of
    // patterns 6 and 7 that only the right path reaches), never "fail" (instrument 1).
    {"openmpt/PatLoop-Various.xm", Rule::Words, false, false, false, "2 3"},
    // "Say 123-123-123-23!": instruments 2, 3 and 4 say one, two and three.
    {"openmpt/PatLoop-Break.xm", Rule::Words, false, false, false, "2 3 4 2 3 4 2 3 4 3 4"},
    // Only order 0 carries FastTracker II's recording; order 1 tries OpenMPT's X6x, which
    // FastTracker II does not have.
    {"openmpt/PatternDelays.xm", Rule::Ft2Recording, false, true},
    {"openmpt/PatternDelaysRetrig.xm", Rule::Ft2Recording},
    {"openmpt/PatternDelay-NoteDelay.xm", Rule::LeftEqualsRight},
    {"openmpt/delay2.xm", Rule::LeftEqualsRight},
    {"openmpt/DelayCombination.xm", Rule::Silent},
    {"openmpt/E90.xm", Rule::Silent},
    {"openmpt/RetrigTick0.xm", Rule::Ft2Recording},
    {"openmpt/NoteOffVolume.xm", Rule::Ft2Recording},
    {"openmpt/OffsetRange.xm", Rule::Peer},
    {"openmpt/BidiPrecision.xm", Rule::Steady},
    {"openmpt/SampleChange.xm", Rule::Ft2Recording},
    {"openmpt/Finetune-Precision.xm", Rule::Ft2Recording},
    {"openmpt/pathead.xm", Rule::Peer},
    {"libxmp/ft2_note_off_fade.xm", Rule::LeftEqualsRight},
    {"libxmp/ft2_note_off_sustain.xm", Rule::LeftEqualsRight},
    {"libxmp/ft2_envelope_reset.xm", Rule::LeftEqualsRight},
    {"libxmp/ft2_delay_note_memory.xm", Rule::LeftEqualsRight},
    {"libxmp/ft2_delay_envelope_sustain.xm", Rule::LeftEqualsRight},
    {"libxmp/ft2_k00_is_note_off.xm", Rule::LeftEqualsRight},
    {"libxmp/ft2_note_range.xm", Rule::LeftEqualsRight},
    {"libxmp/ft2_offset_memory.xm", Rule::LeftEqualsRight},
    {"libxmp/ft2_invalid_ins_defaults.xm", Rule::LeftEqualsRight},
    {"libxmp/ft2_double_toneporta.xm", Rule::LeftEqualsRight},
    {"libxmp/ft2_instrument_fade_update.xm", Rule::LeftEqualsRight},
    {"libxmp/pattern_jump_ft2_break.xm", Rule::Peer},
    // Channel 1 (panned the other way) writes out with Axy what channel 0's volume column does.
    {"libxmp/xm_no_cxx_dxx_memory.xm", Rule::PairsMirrored},
    {"libxmp/finefx_ft2.xm", Rule::LeftEqualsRight},
    // "Only the sustain should be disabled, not the whole envelope": libxmp plays it with the
    // sustain switched off.
    {"libxmp/play_xm_bad_env_sustain.xm", Rule::Peer, false, false, true},
    {"libxm/arpeggio.xm", Rule::Pattern0Pattern1},
    {"libxm/autovibrato-turnoff.xm", Rule::PairsMirrored},
    {"libxm/combo-effects.xm", Rule::PairsMirrored},
    {"libxm/effect-memory.xm", Rule::PairsEqual},
    {"libxm/finetune.xm", Rule::PairsMirrored},
    {"libxm/ghosts.xm", Rule::PairsMirrored},
    {"libxm/glissando-control.xm", Rule::PairsMirrored},
    {"libxm/global-volume.xm", Rule::Pattern0Pattern1},
    {"libxm/instrument-fadeout.xm", Rule::PairsEqual, true},  // faded out before the volume returns
    {"libxm/key-off.xm", Rule::PairsMirrored},
    {"libxm/note-delay.xm", Rule::Pattern0Pattern1},
    {"libxm/note-delay-sample-change.xm", Rule::Pattern0Pattern1},
    {"libxm/note-limits.xm", Rule::PairsEqual, true},
    {"libxm/panning-law.xm", Rule::PairsLeftEqual},
    {"libxm/pattern-delay.xm", Rule::Pattern0Pattern1},
    {"libxm/period-clamp.xm", Rule::PairsPitchEqual},
    {"libxm/pitch-slides.xm", Rule::PairsPitchEqual},
    {"libxm/pitch-slides-amiga.xm", Rule::PairsPitchEqual},
    {"libxm/position-jump.xm", Rule::Pattern0Pattern1},
    {"libxm/retrigger-effect.xm", Rule::Pattern0Pattern1},
    {"libxm/retrigger-effect-multi.xm", Rule::Pattern0Pattern1},
    {"libxm/retrigger-effect-sample-change.xm", Rule::Pattern0Pattern1},
    {"libxm/sample-offset.xm", Rule::PairsEqual},
    {"libxm/sample-offset-beyond-loop.xm", Rule::PairsEqual},
    {"libxm/sample-ping-pong.xm", Rule::PairsMirrored},
    {"libxm/tone-portamento.xm", Rule::PairsMirrored},
    {"libxm/tremolo.xm", Rule::Pattern0Pattern1},
    {"libxm/trigger-types.xm", Rule::PairsEqual},
    // Not settled: after a note on an invalid instrument channel 0 keeps the centre that the
    // invalid instrument gives (ft2_invalid_ins_defaults, saved by FastTracker II, asks for
    // that after a lone instrument number), where this module expects instrument 1's panning.
    {"libxm/trigger-types-invalid.xm", Rule::PairsEqual, false, false, false, nullptr,
     "panning after an invalid instrument: ours the invalid instrument's centre"},
    {"libxm/trigger-empty-sample.xm", Rule::PairsMirrored},
    {"libxm/vibrato.xm", Rule::PairsPitchEqual},
    {"libxm/vibrato-amiga.xm", Rule::PairsPitchEqual},
    {"libxm/volume-envelope.xm", Rule::PairsMirrored},
    {"libxm/waveform-control-vibrato.xm", Rule::Manual},
    {"libxm/waveform-control-autovibrato.xm", Rule::Manual},
};
const int ModuleRuleCount = int(sizeof ModuleRules / sizeof ModuleRules[0]);

const char* RuleName(Rule rule) {
  switch (rule) {
    case Rule::Ft2Recording: return "left = FT2 recording";
    case Rule::Ft2Stereo: return "L/R = FT2 recording";
    case Rule::LeftEqualsRight: return "left = right";
    case Rule::Silent: return "silent";
    case Rule::Pattern0Pattern1: return "order 0 = order 1";
    case Rule::PairsEqual: return "channel pairs equal";
    case Rule::PairsMirrored: return "pairs equal, mirrored";
    case Rule::PairsLeftEqual: return "pairs equal, left";
    case Rule::PairsPitchEqual: return "pairs' pitch equal";
    case Rule::Steady: return "steady, no drift";
    case Rule::Peer: return "like libxmp";
    case Rule::Words: return "says its words";
    case Rule::Manual: return "by ear";
  }
  return "?";
}
