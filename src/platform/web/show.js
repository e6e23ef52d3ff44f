// The page around the show: the start overlay (what this is, its keys), the picture scaled to
// the window with the scene bar under it, keys and fullscreen, the sound fed to the worklet, one
// frame of the show per animation frame, the address following the show, and the text screen
// with the sign-off line at the end, from which a click plays again. The program itself is
// plonkworthy.js/.wasm.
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

  const BarGap = 2, BarHeight = 8;  // the scene bar under the picture, and the room it takes

  const screen = document.getElementById('screen');
  const startBox = document.getElementById('start');
  const actionLine = document.getElementById('action');
  const helpBox = document.getElementById('help');
  const noticeBox = document.getElementById('notice');
  const againLine = document.getElementById('again');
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
    notices: [],        // the lines the page said at the top
    plays: 1,           // showings since the page was opened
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
  let savedPng = null;          // the PNG file of the last F12

  // The picture at 4:3 as large as the window allows with the bar's room under it, the two
  // centred together: the bar never covers the picture, and never floats away from it.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const room = BarGap + BarHeight;
    const cssWidth = Math.max(1, Math.min(window.innerWidth, (window.innerHeight - room) * 4 / 3));
    const width = Math.max(1, Math.round(cssWidth * ratio));
    const height = Math.max(1, Math.round(cssWidth * 3 / 4 * ratio));
    const left = Math.floor((window.innerWidth - width / ratio) / 2);
    const top = Math.max(0, Math.floor((window.innerHeight - height / ratio - room) / 2));
    screen.style.width = width / ratio + 'px';
    screen.style.height = height / ratio + 'px';
    screen.style.left = left + 'px';
    screen.style.top = top + 'px';
    screen.width = width;
    screen.height = height;
    bar.style.width = width / ratio + 'px';
    bar.style.left = left + 'px';
    bar.style.top = top + height / ratio + BarGap + 'px';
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
    if (addressDue) followAddress();
    requestAnimationFrame(frame);
  }

  function end() {
    if (show.phase === 'ended') return;
    show.phase = 'ended';
    if (soundNode) soundNode.port.postMessage({ stop: true });
    if (audio) audio.close().catch(() => {});
    audio = null;
    soundNode = null;
    show.signOff = output.join('\n');
    consoleBox.textContent = show.signOff;
    consoleBox.hidden = false;
    againLine.hidden = false;
    screen.hidden = true;
    fullscreenButton.hidden = true;
    bar.hidden = true;
    helpBox.hidden = true;
  }

  function fail(error) {
    show.phase = 'failed';
    show.error = String(error && error.message || error);
    startBox.hidden = false;
    startBox.className = 'failed';
    startBox.removeAttribute('aria-busy');
    actionLine.textContent = 'cannot play: ' + show.error;
    console.error(error);
  }

  // A line at the top for a few seconds: what the page could not do as asked.
  let noticeTimer = 0;
  function notice(text) {
    noticeBox.textContent = text;
    noticeBox.hidden = false;
    show.notices.push(text);
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { noticeBox.hidden = true; }, 8000);
  }

  // The AudioContext, made at once in the click or key that allows sound.
  function makeAudio() {
    // ?mute plays without sound, on the page's own clock, as --mute does on the desktop.
    if (audio || new URLSearchParams(location.search).has('mute')) return;
    try {
      audio = new AudioContext({ sampleRate: WantedRate, latencyHint: 'interactive' });
    } catch (error) {
      try {
        audio = new AudioContext({ latencyHint: 'interactive' });  // the device's own rate
      } catch (again) {
        console.warn('plonkworthy: playing without sound:', again);
      }
    }
  }

  async function openSound() {
    if (!audio) return;
    try {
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
    makeAudio();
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

  // The viewer's keys, the page's own (never passed to the program's keyboard port), and the
  // requests they make, by the names the program gives them (program.plonkRequests).
  const Requests = { ArrowRight: 'NextScene', ArrowLeft: 'PreviousScene', PageDown: 'Forward',
    PageUp: 'Back', Home: 'Start' };

  function request(name) {
    const number = program.plonkRequests[name];
    if (number === undefined) throw new Error('the program has no request ' + name);
    program._WebRequest(number);
    addressDue = true;
  }

  function paused() { return program && program._WebPaused() !== 0; }

  // F12: the frame on screen as a PNG file, named as the desktop program names it.
  function screenshot() {
    const scene = String(program._WebScene()).padStart(2, '0');
    const frame = String(program._WebFrameNumber()).padStart(5, '0');
    const name = `plonkworthy-s${scene}-f${frame}.png`;
    program._WebScreenshot();  // the program's own PNG of the frame, as the window writes it
    const link = document.createElement('a');
    link.download = name;
    link.href = URL.createObjectURL(new Blob([savedPng], { type: 'image/png' }));
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    show.screenshots.push(name);
  }

  function viewerKey(event) {
    if (show.phase !== 'playing' || !program) return false;
    const code = event.code;
    if (code === 'Space') {
      if (!event.repeat) program._WebPause(paused() ? 0 : 1);
      addressDue = true;
    } else if (Requests[code]) {
      request(Requests[code]);
    } else if (code === 'Period' || code === 'NumpadDecimal') {
      if (paused()) request('Step');
    } else if (code === 'F12') {
      if (!event.repeat) screenshot();
    } else {
      return false;
    }
    return true;
  }

  function keyEvent(event, released) {
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    // ?: the keys, over the picture, until ? again or a click.
    if (event.key === '?' && plain && show.phase === 'playing') {
      if (!released && !event.repeat) helpBox.hidden = !helpBox.hidden;
      event.preventDefault();
      return;
    }
    // After the show: a key (but Escape, which ended it) plays it again.
    if (show.phase === 'ended') {
      if (!released && !event.repeat && event.code !== 'Escape' && plain) playAgain();
      return;
    }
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
      if ((event.code === 'Enter' || event.code === 'Space') && show.phase === 'ready') {
        event.preventDefault();
        start();
      }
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
    show.clockSeconds = program._WebClockSeconds();
    marker.style.left = (Math.min(show.clockSeconds / showSeconds, 1) * 100) + '%';
    show.scene = program._WebScene();
    show.paused = paused();
  }

  bar.addEventListener('click', (event) => {
    if (show.phase !== 'playing' || !showSeconds) return;
    const box = bar.getBoundingClientRect();
    const at = Math.min(Math.max((event.clientX - box.left) / box.width, 0), 1);
    program._WebSeekSeconds(at * showSeconds);
    addressDue = true;
    updateBar();
  });

  // #scene=12 or #t=1:23 (or #t=83.5) in the address: the show starts there, or goes there when
  // the address is edited. Anything else gets a line saying so, and the show stays where it is.
  function seekToAddress() {
    const hash = new URLSearchParams(location.hash.slice(1));
    const scenes = program._WebSceneCount();
    if (hash.has('scene')) {
      const text = hash.get('scene');
      const scene = /^\d+$/.test(text) ? Number(text) : NaN;
      if (scene >= 1 && scene <= scenes) program._WebSeekScene(scene);
      else notice(`#scene=${text}: the show has scenes 1 to ${scenes}`);
    } else if (hash.has('t')) {
      const text = hash.get('t');
      const match = /^(?:(\d+):(?=\d\d(?:\.|$)))?(\d+(?:\.\d+)?)$/.exec(text);
      const seconds = match ? Number(match[1] || 0) * 60 + Number(match[2]) : NaN;
      if (match && !(match[1] && Number(match[2]) >= 60) && seconds < showSeconds) {
        program._WebSeekSeconds(seconds);
      } else {
        notice(`#t=${text}: ` + (match ? `past the end of the show (${clockText(showSeconds)})`
          : 'not a time: seconds such as 83.5, or minutes and seconds such as 1:23'));
      }
    } else if (location.hash.length > 1) {
      notice(`${location.hash}: the address takes #scene=N or #t=m:ss`);
    }
    updateBar();
  }

  // m:ss.sss, cut to the millisecond: the frame at or after it is the one shown.
  function clockText(seconds) {
    const millis = Math.floor(seconds * 1000);
    const minutes = Math.floor(millis / 60000);
    const rest = String(Math.floor(millis / 1000) % 60).padStart(2, '0');
    return `${minutes}:${rest}.${String(millis % 1000).padStart(3, '0')}`;
  }

  // The address follows the show after a jump and while paused (#t=), without a history entry
  // for each; hashchange then means the viewer edited it.
  let addressDue = false;
  function followAddress() {
    addressDue = false;
    const hash = '#t=' + clockText(program._WebClockSeconds());
    if (location.hash !== hash) history.replaceState(null, '', hash);
  }
  window.addEventListener('hashchange', () => {
    if (show.phase === 'playing') seekToAddress();
  });

  // A tab that was hidden draws no frames while its sound plays on: when it comes back the
  // picture is put exactly where the sound is.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible' && show.phase === 'playing' && !paused()) {
      request('Resume');  // go on from the frame of the sound heard now
      addressDue = false;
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
  helpBox.addEventListener('click', () => { helpBox.hidden = true; });
  consoleBox.addEventListener('click', playAgain);
  againLine.addEventListener('click', playAgain);
  const helpTitle = document.createElement('p');
  helpTitle.textContent = 'Keys (? or a click puts this away)';
  helpBox.appendChild(helpTitle);
  helpBox.appendChild(startBox.querySelector('.keys').cloneNode(true));
  fullscreenButton.addEventListener('click', () => { fullscreenButton.blur(); toggleFullscreen(); });
  layout();

  // A fresh instance of the program for each showing (one that ended has left): loaded and
  // prepared, then the start overlay waits for the click, or a replay starts at once.
  function load(then) {
    show.phase = 'loading';
    startBox.setAttribute('aria-busy', 'true');
    actionLine.textContent = 'loading';
    if (location.protocol === 'file:') {
      fail(new Error('a page opened as a file cannot load its program; serve this folder ' +
        '(python3 -m http.server 8000 in it) and open http://127.0.0.1:8000/'));
      return;
    }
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
      plonkSavePng(bytes) { savedPng = bytes; },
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
      actionLine.textContent = 'click to start';
      if (then) then();
    }, fail);
  }
  load(null);

  // After Escape or the last scene: a click or a key plays the show again, from the start (or
  // from the place in the address).
  function playAgain() {
    if (show.phase !== 'ended') return;
    makeAudio();  // in the click or key that allows sound
    consoleBox.hidden = true;
    againLine.hidden = true;
    screen.hidden = false;
    fullscreenButton.hidden = false;
    output.length = 0;
    while (bar.firstChild !== marker) bar.removeChild(bar.firstChild);
    Object.assign(show, { frames: 0, signOff: '', paused: false, scene: 0, clockSeconds: 0 });
    show.plays++;
    sentFrames = 0;
    heardFrames = 0;
    generation++;
    report = { played: 0, queued: 0, starved: 0, contextFrame: 0 };
    load(start);
  }

  // For tests and the curious: the show's state.
  window.plonkworthy = {
    get state() {
      return Object.assign({ audio: audio ? audio.state : 'none', heardFrames,
        soundPeak: report.peak || 0, soundStarved: report.starved }, show);
    },
  };
})();
