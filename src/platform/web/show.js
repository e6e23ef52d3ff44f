// The page around the show: the start overlay, the picture scaled to the window, keys and
// fullscreen, the sound fed to the worklet, one frame of the show per animation frame, and the
// text screen with the sign-off line at the end. The program itself is plonkworthy.js/.wasm.
'use strict';

(function () {
  const WantedRate = 48000;  // frames per second asked of the sound output
  const SoundAhead = 8192;   // music frames kept queued ahead of what has been played
  const SoundChunk = 2048;   // frames per call into the program's mixer
  const Width = 320, Height = 200;

  // Set-1 scan codes of the keys a PC keyboard has, by KeyboardEvent.code.
  const ScanCodes = (function () {
    const codes = { Escape: 0x01, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f,
      BracketLeft: 0x1a, BracketRight: 0x1b, Enter: 0x1c, ControlLeft: 0x1d, Semicolon: 0x27,
      Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2a, Backslash: 0x2b, Comma: 0x33, Period: 0x34,
      Slash: 0x35, ShiftRight: 0x36, AltLeft: 0x38, Space: 0x39, CapsLock: 0x3a,
      ArrowUp: 0x48, ArrowLeft: 0x4b, ArrowRight: 0x4d, ArrowDown: 0x50 };
    '1234567890'.split('').forEach((digit, i) => { codes['Digit' + digit] = 0x02 + i; });
    const rows = [['QWERTYUIOP', 0x10], ['ASDFGHJKL', 0x1e], ['ZXCVBNM', 0x2c]];
    rows.forEach(([letters, first]) => letters.split('').forEach((letter, i) => {
      codes['Key' + letter] = first + i;
    }));
    for (let i = 1; i <= 10; i++) codes['F' + i] = 0x3a + i;
    return codes;
  })();

  const screen = document.getElementById('screen');
  const startBox = document.getElementById('start');
  const fullscreenButton = document.getElementById('fullscreen');
  const consoleBox = document.getElementById('console');
  const bar = document.getElementById('bar');
  const marker = document.getElementById('position');

  // Three steps to the screen: the frame at 320x200, a whole-number enlargement with hard
  // pixel edges at or just above the screen's size, and a smoothed last step to the exact size,
  // so that every row and column of the frame is equally wide and nothing looks blurred.
  const frameCanvas = document.createElement('canvas');
  frameCanvas.width = Width;
  frameCanvas.height = Height;
  const frameContext = frameCanvas.getContext('2d');
  const frameImage = frameContext.createImageData(Width, Height);
  const largeCanvas = document.createElement('canvas');
  const largeContext = largeCanvas.getContext('2d', { alpha: false });
  const screenContext = screen.getContext('2d', { alpha: false });

  const show = {
    phase: 'loading',   // loading, ready, playing, ended, failed
    frames: 0,          // frames shown
    startedAt: 0,       // performance.now() at the first frame
    lastFrameAt: 0,
    signOff: '',
    error: '',
    scene: 0,           // the scene running
    clockSeconds: 0,    // the show's clock
    paused: false,
    screenshots: [],    // the names of the PNG files F12 saved
    returns: 0,         // times the tab came back from hidden
  };
  let program = null;
  let audio = null, soundNode = null;
  let soundRate = WantedRate;   // what the sound output runs at
  let sentFrames = 0;           // music frames handed to the sound output since the music started
  let report = { played: 0, queued: 0, starved: 0, contextFrame: 0 };
  let heardFrames = 0;          // the clock: music frames heard, never going back (but by a seek)
  let generation = 0;           // seeks so far: reports of the sound output from before are old
  let clockOrigin = 0;          // without sound output: performance.now() at the music's start
  const output = [];            // the program's standard output, line by line

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const cssWidth = Math.min(window.innerWidth, window.innerHeight * 4 / 3);
    const width = Math.max(1, Math.round(cssWidth * ratio));
    const height = Math.max(1, Math.round(cssWidth * 3 / 4 * ratio));
    screen.style.width = width / ratio + 'px';
    screen.style.height = height / ratio + 'px';
    screen.width = width;
    screen.height = height;
    bar.style.width = width / ratio + 'px';
    largeCanvas.width = Width * Math.ceil(width / Width);
    largeCanvas.height = Height * Math.ceil(height / Height);
    present();
  }

  function present() {
    largeContext.imageSmoothingEnabled = false;
    largeContext.drawImage(frameCanvas, 0, 0, largeCanvas.width, largeCanvas.height);
    screenContext.imageSmoothingEnabled = true;
    screenContext.imageSmoothingQuality = 'high';
    screenContext.drawImage(largeCanvas, 0, 0, screen.width, screen.height);
  }

  // Music frames played so far: the worklet's last report, moved on by the audio clock since.
  function playedFrames() {
    if (!soundNode) return (performance.now() - clockOrigin) * soundRate / 1000;
    const now = Math.round(audio.currentTime * soundRate);
    return report.played + Math.min(Math.max(now - report.contextFrame, 0), report.queued);
  }

  function heard() {
    let frames = playedFrames();
    if (soundNode) frames -= (audio.outputLatency || audio.baseLatency || 0) * soundRate;
    heardFrames = Math.max(heardFrames, Math.floor(frames));
    return heardFrames;
  }

  function feedSound() {
    if (show.phase !== 'playing') return;
    const played = playedFrames();
    while (sentFrames - played < SoundAhead) program._WebRenderSound(SoundChunk);
  }

  function takeSound(samples) {
    sentFrames += samples.length >> 1;
    if (!soundNode) return;  // silent: the music still runs on the clock
    const floats = new Float32Array(samples.length);
    for (let i = 0; i < samples.length; i++) floats[i] = samples[i] / 32768;
    soundNode.port.postMessage({ samples: floats }, [floats.buffer]);
  }

  function isExit(error) {
    return show.phase === 'ended' || (error && error.name === 'ExitStatus');
  }

  function frame(now) {
    if (show.phase !== 'playing') return;
    feedSound();
    try {
      program._WebFrame();
    } catch (error) {
      if (!isExit(error)) fail(error);
      return;
    }
    updateBar();
    requestAnimationFrame(frame);
  }

  function end() {
    if (show.phase === 'ended') return;
    show.phase = 'ended';
    if (soundNode) soundNode.port.postMessage({ stop: true });
    if (audio) audio.close().catch(() => {});
    show.signOff = output.join('\n');
    consoleBox.textContent = show.signOff;
    consoleBox.hidden = false;
    screen.hidden = true;
    fullscreenButton.hidden = true;
    bar.hidden = true;
  }

  function fail(error) {
    show.phase = 'failed';
    show.error = String(error && error.message || error);
    startBox.hidden = false;
    startBox.className = 'failed';
    startBox.removeAttribute('aria-busy');
    startBox.textContent = 'cannot play: ' + show.error;
    console.error(error);
  }

  async function openSound() {
    // ?mute plays without sound, on the page's own clock, as --mute does on the desktop.
    if (new URLSearchParams(location.search).has('mute')) return;
    try {
      try {
        audio = new AudioContext({ sampleRate: WantedRate, latencyHint: 'interactive' });
      } catch (error) {
        audio = new AudioContext({ latencyHint: 'interactive' });  // the device's own rate
      }
      soundRate = audio.sampleRate;
      await audio.audioWorklet.addModule('sound_worklet.js');
      soundNode = new AudioWorkletNode(audio, 'plonk-sound',
        { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
      soundNode.port.onmessage = (event) => {
        if (event.data.generation !== generation) return;  // from before the latest seek
        report = event.data;
        feedSound();
      };
      soundNode.connect(audio.destination);
      // A sound output that does not run would hold the show's clock still: play silent then.
      const resumed = audio.resume().then(() => true);
      const gaveUp = new Promise((resolve) => setTimeout(() => resolve(false), 3000));
      if (!(await Promise.race([resumed, gaveUp])) || audio.state !== 'running') {
        throw new Error('the sound output does not start');
      }
    } catch (error) {
      console.warn('plonkworthy: playing without sound:', error);
      if (audio) audio.close().catch(() => {});
      audio = null;
      soundNode = null;
      soundRate = WantedRate;
    }
  }

  async function start() {
    if (show.phase !== 'ready') return;
    show.phase = 'starting';
    startBox.hidden = true;
    fullscreenButton.classList.add('resting');
    await openSound();
    show.phase = 'playing';
    try {
      program._WebStart(soundRate);
      buildBar();
      seekToAddress();
    } catch (error) {
      if (!isExit(error)) fail(error);
      return;
    }
    requestAnimationFrame(frame);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    document.documentElement.requestFullscreen().then(() => {
      // Let Escape reach the show in fullscreen too (holding it still leaves fullscreen).
      if (navigator.keyboard && navigator.keyboard.lock) {
        navigator.keyboard.lock(['Escape']).catch(() => {});
      }
    }).catch(() => {});
  }

  // The viewer's keys, the page's own (never passed to the program's keyboard port).
  const Requests = { ArrowRight: 1, ArrowLeft: 2, PageDown: 3, PageUp: 4, Home: 5 };
  const StepRequest = 6;

  function paused() { return program && program._WebPaused() !== 0; }

  // F12: the frame on screen as a PNG file, named as the desktop program names it.
  function screenshot() {
    const scene = String(program._WebScene()).padStart(2, '0');
    const frame = String(program._WebFrameNumber()).padStart(5, '0');
    const name = `plonkworthy-s${scene}-f${frame}.png`;
    frameCanvas.toBlob((blob) => {
      const link = document.createElement('a');
      link.download = name;
      link.href = URL.createObjectURL(blob);
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    });
    show.screenshots.push(name);
  }

  function viewerKey(event) {
    if (show.phase !== 'playing' || !program) return false;
    const code = event.code;
    if (code === 'Space') {
      if (!event.repeat) program._WebPause(paused() ? 0 : 1);
    } else if (Requests[code]) {
      program._WebRequest(Requests[code]);
    } else if (code === 'Period' || code === 'NumpadDecimal') {
      if (paused()) program._WebRequest(StepRequest);
    } else if (code === 'F12') {
      if (!event.repeat) screenshot();
    } else {
      return false;
    }
    return true;
  }

  function keyEvent(event, released) {
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    const viewer = ['Space', 'Period', 'NumpadDecimal', 'F12'].includes(event.code) || Requests[event.code];
    if (plain && viewer && show.phase === 'playing') {
      if (!released) viewerKey(event);
      event.preventDefault();
      return;
    }
    const code = ScanCodes[event.code];
    if (program && code && show.phase !== 'ended') program._WebKey(released ? code | 0x80 : code);
    if (!released && plain && !event.repeat) {
      if (event.code === 'KeyF' && show.phase !== 'ended') toggleFullscreen();
      if ((event.code === 'Enter' || event.code === 'Space') && show.phase === 'ready') start();
    }
    if (plain && (event.code === 'Escape' || event.code === 'KeyF')) event.preventDefault();
  }

  // The bar under the picture: the scenes as segments, the position, a click to go there.
  let showSeconds = 0;

  function buildBar() {
    const scenes = program._WebSceneCount();
    showSeconds = program._WebShowSeconds();
    if (!(showSeconds > 0)) return;
    for (let n = 1; n <= scenes; n++) {
      const from = program._WebSceneStartSeconds(n);
      const to = n < scenes ? program._WebSceneStartSeconds(n + 1) : showSeconds;
      const segment = document.createElement('div');
      segment.className = 'scene';
      segment.style.left = (from / showSeconds * 100) + '%';
      segment.style.width = (Math.max(to - from, 0) / showSeconds * 100) + '%';
      segment.title = 'scene ' + n;
      segment.dataset.scene = n;
      bar.insertBefore(segment, marker);
    }
    bar.hidden = false;
  }

  function updateBar() {
    if (!showSeconds || !program) return;
    const at = Math.min(program._WebClockSeconds() / showSeconds, 1);
    marker.style.left = (at * 100) + '%';
    show.scene = program._WebScene();
    show.clockSeconds = program._WebClockSeconds();
    show.paused = paused();
  }

  bar.addEventListener('click', (event) => {
    if (show.phase !== 'playing' || !showSeconds) return;
    const box = bar.getBoundingClientRect();
    const at = Math.min(Math.max((event.clientX - box.left) / box.width, 0), 1);
    program._WebSeekSeconds(at * showSeconds);
    updateBar();
  });

  // #scene=12 or #t=1:23 (or #t=83.5) in the address: the show starts there.
  function seekToAddress() {
    const hash = new URLSearchParams(location.hash.slice(1));
    if (hash.has('scene')) {
      const scene = Number(hash.get('scene'));
      if (Number.isInteger(scene)) program._WebSeekScene(scene);
    } else if (hash.has('t')) {
      const parts = hash.get('t').split(':');
      const seconds = parts.length === 2 ? Number(parts[0]) * 60 + Number(parts[1]) : Number(parts[0]);
      if (Number.isFinite(seconds) && seconds >= 0) program._WebSeekSeconds(seconds);
    }
  }

  // A tab that was hidden draws no frames while its sound plays on: when it comes back the
  // picture is put exactly where the sound is.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible' && show.phase === 'playing' && !paused()) {
      program._WebRequest(7);  // go on from the frame of the sound heard now
      show.returns++;
    }
  });

  window.addEventListener('keydown', (event) => keyEvent(event, false));
  window.addEventListener('keyup', (event) => keyEvent(event, true));
  window.addEventListener('resize', layout);
  // The fullscreen button shows while the pointer moves and fades out when it rests.
  let restTimer = 0;
  window.addEventListener('pointermove', () => {
    fullscreenButton.classList.remove('resting');
    bar.classList.remove('resting');
    clearTimeout(restTimer);
    restTimer = setTimeout(() => {
      if (show.phase === 'playing') {
        fullscreenButton.classList.add('resting');
        bar.classList.add('resting');
      }
    }, 2500);
  });
  startBox.addEventListener('click', start);
  fullscreenButton.addEventListener('click', () => { fullscreenButton.blur(); toggleFullscreen(); });
  layout();

  PlonkworthyModule({
    plonkShowFrame(rgba) {
      frameImage.data.set(rgba);
      frameContext.putImageData(frameImage, 0, 0);
      present();
      const now = performance.now();
      if (show.frames === 0) show.startedAt = now;
      show.lastFrameAt = now;
      show.frames++;
    },
    plonkHeardFrames: heard,
    plonkMusicStarted() {
      sentFrames = 0;
      heardFrames = 0;
      clockOrigin = performance.now();
    },
    plonkTakeSound: takeSound,
    plonkSoundHold() {
      if (soundNode) soundNode.port.postMessage({ hold: true });
    },
    plonkSoundFrom(from) {
      // After a seek: the sound goes on from that music frame, and so does the clock.
      generation++;
      sentFrames = from;
      heardFrames = from;
      report = { played: from, queued: 0, starved: report.starved, peak: report.peak || 0,
        contextFrame: audio ? Math.round(audio.currentTime * soundRate) : 0, generation };
      clockOrigin = performance.now() - from * 1000 / soundRate;
      if (soundNode) soundNode.port.postMessage({ seek: from, generation });
    },
    plonkSoundStopped() {
      if (soundNode) soundNode.port.postMessage({ stop: true });
    },
    print(line) { output.push(line); },
    onExit: end,
  }).then((instance) => {
    program = instance;
    program._WebPrepare();
    show.phase = 'ready';
    startBox.removeAttribute('aria-busy');
    startBox.textContent = 'click to start';
  }, fail);

  // For tests and the curious: the show's state.
  window.plonkworthy = {
    get state() {
      return Object.assign({ audio: audio ? audio.state : 'none', heardFrames,
        soundPeak: report.peak || 0, soundStarved: report.starved }, show);
    },
  };
})();
