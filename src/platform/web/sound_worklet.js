// The page's sound output: plays the music frames that the page sends (rendered by the program
// in WebAssembly) and tells the page how many it has played, which is the show's clock.
'use strict';

const Capacity = 32768;  // stereo frames queued at most (0.68 s at 48 kHz)
const ReportEvery = 4;   // render quanta between reports to the page
const FadeFrames = 480;  // a ramp out or in: 10 ms at 48 kHz

class PlonkSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = new Float32Array(Capacity * 2);
    this.readAt = 0;      // next frame to play
    this.queued = 0;      // frames waiting
    this.played = 0;      // music frames played since the music started
    this.starved = 0;     // frames of silence played while music was due
    this.quanta = 0;
    this.peak = 0;        // the loudest sample played so far
    this.running = true;
    this.held = false;    // paused or seeking: silence, the clock stands
    this.fade = 0;        // frames left of a ramp out (> 0) or in (< 0)
    this.generation = 0;  // counts seeks, so that the page can tell old reports from new
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.samples) {
      const samples = message.samples;
      let frames = Math.min(samples.length >> 1, Capacity - this.queued);
      let writeAt = (this.readAt + this.queued) % Capacity;
      for (let i = 0; i < frames; i++) {
        this.queue[writeAt * 2] = samples[i * 2];
        this.queue[writeAt * 2 + 1] = samples[i * 2 + 1];
        writeAt = (writeAt + 1) % Capacity;
      }
      this.queued += frames;
    } else if (message.stop) {
      this.running = false;
      this.queued = 0;
    } else if (message.hold) {
      if (!this.held) this.fade = FadeFrames;
      this.held = true;
    } else if (message.seek !== undefined) {
      // Go on from another music frame: what is queued belongs to the old place.
      this.queued = 0;
      this.played = message.seek;
      this.generation = message.generation;
      this.held = false;
      this.fade = -FadeFrames;
    }
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const count = left.length;
    let i = 0;
    // Held: only the ramp out of what was playing is heard, and the clock stands.
    const limit = this.held ? Math.min(count, this.fade) : count;
    for (; i < limit && this.queued > 0; i++) {
      let gain = 1;
      if (this.fade > 0) gain = --this.fade / FadeFrames;
      else if (this.fade < 0) gain = 1 + ++this.fade / FadeFrames;
      const l = left[i] = this.queue[this.readAt * 2] * gain;
      const r = right[i] = this.queue[this.readAt * 2 + 1] * gain;
      this.peak = Math.max(this.peak, Math.abs(l), Math.abs(r));
      this.readAt = (this.readAt + 1) % Capacity;
      this.queued--;
    }
    if (!this.held) this.played += i;
    if (this.played > 0 && this.running && !this.held) this.starved += count - i;
    for (; i < count; i++) left[i] = right[i] = 0;
    if (++this.quanta % ReportEvery === 0) {
      this.port.postMessage({
        played: this.played, queued: this.queued, starved: this.starved, peak: this.peak,
        contextFrame: currentFrame + count, generation: this.generation, held: this.held,
      });
    }
    return this.running;
  }
}

registerProcessor('plonk-sound', PlonkSound);
