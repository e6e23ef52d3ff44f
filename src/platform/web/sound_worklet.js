// The page's sound output: plays the music frames that the page sends (rendered by the program
// in WebAssembly) and tells the page how many it has played, which is the show's clock.
'use strict';

const Capacity = 32768;  // stereo frames queued at most (0.68 s at 48 kHz)
const ReportEvery = 4;   // render quanta between reports to the page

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
    }
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const count = left.length;
    let i = 0;
    for (; i < count && this.queued > 0; i++) {
      const l = left[i] = this.queue[this.readAt * 2];
      const r = right[i] = this.queue[this.readAt * 2 + 1];
      this.peak = Math.max(this.peak, Math.abs(l), Math.abs(r));
      this.readAt = (this.readAt + 1) % Capacity;
      this.queued--;
    }
    this.played += i;
    if (this.played > 0 && this.running) this.starved += count - i;
    for (; i < count; i++) left[i] = right[i] = 0;
    if (++this.quanta % ReportEvery === 0) {
      this.port.postMessage({
        played: this.played, queued: this.queued, starved: this.starved, peak: this.peak,
        contextFrame: currentFrame + count,
      });
    }
    return this.running;
  }
}

registerProcessor('plonk-sound', PlonkSound);
