// The web page in Chromium: loads it from the local server given as the first argument, clicks
// start, checks that the picture changes, that the sound output runs, that nothing is fetched
// from elsewhere, and that Escape ends the show with the sign-off line on the text screen.
// Needs playwright-core (on NODE_PATH) and Chromium on PATH; prints the frame rate it saw.
// PLONK_PROGRAM names the desktop program, whose PNG frames F12's files must equal byte for
// byte; PLONK_PAGE_DIR the page's folder, opened as a file too.
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const url = process.argv[2];
const SignOff = 'Plonkworthy (c) 1996 by Grimwater';
let passed = 0, failed = 0;

function check(ok, what, detail) {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
}

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch (error) { /* try the next name */ }
  }
  throw new Error('no chromium on PATH');
}

async function canvasHash(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let hash = 2166136261;
    for (let i = 0; i < data.length; i += 4) {
      hash = Math.imul(hash ^ data[i] ^ (data[i + 1] << 8) ^ (data[i + 2] << 16), 16777619);
    }
    return hash >>> 0;
  });
}

const state = (page) => page.evaluate(() => window.plonkworthy && window.plonkworthy.state);

// The desktop program's PNG of frame k, as --frames-out writes it.
function desktopFrame(k) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plonk-page-'));
  execFileSync(process.env.PLONK_PROGRAM, ['--headless', '--frames-out', dir, '--frames', String(k),
    '--stop-after-frames', String(k)], { stdio: 'ignore' });
  const bytes = fs.readFileSync(path.join(dir, `frame-${String(k).padStart(6, '0')}.png`));
  fs.rmSync(dir, { recursive: true });
  return bytes;
}

// F12 on the page: the download's name and bytes.
async function screenshot(page) {
  const saved = page.waitForEvent('download', { timeout: 5000 }).catch(() => null);
  await page.keyboard.press('F12');
  const file = await saved;
  if (!file) return { name: '', bytes: null };
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

// F12's file against the desktop program's PNG of the frame its name gives.
function sameAsDesktop(shot) {
  const match = /-f(\d{5})\.png$/.exec(shot.name);
  return match !== null && shot.bytes !== null && desktopFrame(Number(match[1])).equals(shot.bytes);
}

// Where the picture and the bar are, and whether the bar sits under the picture without covering
// it, inside the window.
async function placement(page) {
  return page.evaluate(() => {
    const p = document.getElementById('screen').getBoundingClientRect();
    const b = document.getElementById('bar').getBoundingClientRect();
    return { picture: [p.left, p.top, p.width, p.height], bar: [b.left, b.top, b.width, b.height],
      under: b.top >= p.bottom && b.top - p.bottom <= 4 && b.bottom <= window.innerHeight &&
        Math.abs(b.left - p.left) < 1 && Math.abs(b.width - p.width) < 1,
      shape: Math.abs(p.width * 3 - p.height * 4) <= 4,
      fills: Math.abs(p.width - Math.min(window.innerWidth, (window.innerHeight - (b.bottom - p.bottom)) * 4 / 3)) < 1.5 };
  });
}

async function main() {
  const origin = new URL(url).origin;
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
    const elsewhere = [], errors = [];
    page.on('request', (request) => {
      const target = request.url();
      if (!target.startsWith('data:') && new URL(target).origin !== origin) elsewhere.push(target);
    });
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(message.text());
    });

    await page.goto(url);
    await page.waitForFunction(() => window.plonkworthy && window.plonkworthy.state.phase !== 'loading',
      null, { timeout: 30000 });
    check((await state(page)).phase === 'ready', 'the page loads and prepares the show');
    check((await page.textContent('#action')).trim() === 'click to start', 'the start overlay says "click to start"');
    const overlay = await page.textContent('#start');
    check(/Plonkworthy/.test(overlay) && /demo-scene intro/.test(overlay) && /Space/.test(overlay) &&
      /Escape/.test(overlay) && /F12/.test(overlay) && /\?/.test(overlay),
      'the start overlay says what this is and which keys work');

    await page.click('#start');
    await page.waitForFunction(() => window.plonkworthy.state.frames > 10, null, { timeout: 20000 });
    const first = await state(page);
    check(first.audio === 'running', 'the AudioContext runs', first.audio);

    // The picture over a few seconds: several different frames, not one still image.
    const hashes = new Set();
    for (let i = 0; i < 12; i++) {
      hashes.add(await canvasHash(page));
      await page.waitForTimeout(500);
    }
    const later = await state(page);
    check(hashes.size >= 3, 'the canvas changes over time', `${hashes.size} different pictures in 12 samples`);
    check(later.heardFrames > first.heardFrames, 'the sound clock advances',
      `${first.heardFrames} -> ${later.heardFrames} frames heard`);
    // PLONK_AUDIBLE says whether the desktop build's sound track has sound in its first seconds.
    const audible = process.env.PLONK_AUDIBLE !== '0';
    check(audible ? later.soundPeak > 0.01 : later.soundPeak === 0,
      audible ? 'the music is played' : 'the page is silent where the program renders silence',
      `peak level ${later.soundPeak.toFixed(3)}`);
    console.log(`sound: ${later.soundStarved} frames of silence while music was due`);
    const seconds = (later.lastFrameAt - first.lastFrameAt) / 1000;
    const rate = (later.frames - first.frames) / seconds;
    console.log(`frame rate seen: ${rate.toFixed(1)} frames per second over ${seconds.toFixed(1)} s`);
    check(rate > 5, 'frames keep coming', `${rate.toFixed(1)} per second`);

    // The picture as large as the window allows at 4:3 with the bar under it, never on it, at
    // several window sizes, portrait among them.
    for (const [width, height] of [[1024, 768], [1280, 800], [800, 1280], [1920, 1080]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(100);
      const at = await placement(page);
      check(at.shape && at.under && at.fills, `at ${width}x${height} the picture fills the window at 4:3, the bar under it`,
        `picture ${at.picture.map(Math.round)}, bar ${at.bar.map(Math.round)}`);
    }
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.waitForTimeout(100);
    // ?: the keys over the picture, and away again.
    await page.keyboard.press('?');
    const helpShown = await page.isVisible('#help') && /Page Down/.test(await page.textContent('#help'));
    await page.keyboard.press('?');
    check(helpShown && !(await page.isVisible('#help')), '? shows the keys while the show plays, and hides them');

    // F and the button toggle fullscreen.
    const fullscreen = () => page.evaluate(() => document.fullscreenElement !== null);
    await page.keyboard.press('f');
    await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 }).catch(() => {});
    const byKey = await fullscreen();
    await page.keyboard.press('f');
    await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 }).catch(() => {});
    check(byKey && !(await fullscreen()), 'the F key enters and leaves fullscreen');
    await page.mouse.move(10, 10);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 }).catch(() => {});
    check(await fullscreen(), 'the fullscreen button enters fullscreen');
    await page.evaluate(() => document.exitFullscreen().catch(() => {}));
    await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 }).catch(() => {});

    // The viewer's keys. Space pauses: the picture holds; '.' then shows the next frame.
    await page.mouse.move(500, 300);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.plonkworthy.state.paused, null, { timeout: 5000 }).catch(() => {});
    const held = await canvasHash(page);
    await page.waitForTimeout(600);
    check((await state(page)).paused && (await canvasHash(page)) === held, 'Space pauses and the picture holds');
    await page.keyboard.press('Period');
    await page.waitForTimeout(400);
    check((await canvasHash(page)) !== held && (await state(page)).paused, "'.' shows the next frame, still paused");
    const stepShot = await screenshot(page);
    const name = stepShot.name;
    check(/^plonkworthy-s\d\d-f\d{5}\.png$/.test(name), 'F12 saves the frame on screen as PNG', name);
    check(sameAsDesktop(stepShot), 'its file is the desktop program\'s PNG of that frame, byte for byte', name);
    check((await page.evaluate(() => location.hash)).startsWith('#t='), 'the address follows the paused show',
      await page.evaluate(() => location.hash));
    const pausedAt = (await state(page)).clockSeconds;
    await page.keyboard.press('Space');
    await page.waitForTimeout(1000);
    const resumed = await state(page);
    check(!resumed.paused && resumed.clockSeconds > pausedAt + 0.5 && resumed.clockSeconds < pausedAt + 1.5,
      'Space goes on from where the show was held', `${pausedAt.toFixed(2)} s -> ${resumed.clockSeconds.toFixed(2)} s`);
    // Right: the next scene's start; Left in its first second: the scene before. Both while
    // paused, so a slow machine cannot let that first second run out between the two keys.
    const scene = resumed.scene;
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.plonkworthy.state.paused, null, { timeout: 5000 }).catch(() => {});
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction((s) => window.plonkworthy.state.scene === s + 1, scene, { timeout: 5000 }).catch(() => {});
    check((await state(page)).scene === scene + 1, 'Right goes to the next scene', `${scene} -> ${(await state(page)).scene}`);
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction((s) => window.plonkworthy.state.scene === s, scene, { timeout: 5000 }).catch(() => {});
    check((await state(page)).scene === scene, 'Left in a scene\'s first second goes to the one before',
      `${scene + 1} -> ${(await state(page)).scene}`);
    // Jumps while paused, the start among them: each on the unbroken run's frame, saved by F12 as
    // the desktop program saves it; the address then names the place, and goes there again.
    for (const key of ['Home', 'ArrowRight']) {
      const before = (await state(page)).clockSeconds;
      await page.keyboard.press(key);
      await page.waitForFunction((t) => window.plonkworthy.state.clockSeconds !== t, before, { timeout: 5000 }).catch(() => {});
      await page.waitForTimeout(200);
      const shot = await screenshot(page);
      check(sameAsDesktop(shot), `${key} while paused shows the unbroken run's frame, F12 saving it as the desktop does`,
        shot.name);
      const hash = await page.evaluate(() => location.hash);
      const there = (await state(page)).clockSeconds;
      check(/^#t=\d+:\d\d\.\d{3}$/.test(hash), `after ${key} the address names the place`, hash);
      await page.evaluate(() => { location.hash = '#t=1:00'; });
      await page.waitForFunction(() => Math.abs(window.plonkworthy.state.clockSeconds - 60) < 0.1, null, { timeout: 5000 }).catch(() => {});
      await page.evaluate((h) => { location.hash = h; }, hash);
      await page.waitForFunction((t) => window.plonkworthy.state.clockSeconds === t, there, { timeout: 5000 }).catch(() => {});
      const again = await screenshot(page);
      check(again.name === shot.name && again.bytes && shot.bytes && again.bytes.equals(shot.bytes),
        `editing the address seeks: to 1:00 and back to ${hash.slice(3)}, the same frame`, again.name);
    }
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !window.plonkworthy.state.paused, null, { timeout: 5000 }).catch(() => {});
    // The bar under the picture: a click in its middle goes to the middle of the show.
    const box = await page.locator('#bar').boundingBox();
    check(box && box.height > 0 && box.width > 900, 'the scene bar is there', box ? `${box.width}x${box.height}` : 'none');
    const segments = await page.locator('#bar .scene').count();
    check(segments === 47, 'the bar has a segment per scene', String(segments));
    if (box) await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForTimeout(300);
    const middle = await page.evaluate(() => window.plonkworthy.state.clockSeconds);
    check(Math.abs(middle - 113.6) < 2, 'a click on the bar goes there', `${middle.toFixed(1)} s`);
    // A tab hidden and shown again: the picture goes to where the sound is, and the show goes on.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForTimeout(500);
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const backFrames = (await state(page)).frames;
    await page.waitForTimeout(500);
    const back = await state(page);
    check(back.returns === 1 && back.frames > backFrames, 'a tab that comes back goes on', `${back.frames - backFrames} frames`);

    // Escape while paused ends the show too (tried on a second page, which then closes).
    {
      const other = await browser.newPage({ viewport: { width: 800, height: 600 } });
      await other.goto(url + '?mute');
      await other.waitForFunction(() => window.plonkworthy && window.plonkworthy.state.phase === 'ready', null, { timeout: 30000 });
      await other.click('#start');
      await other.waitForFunction(() => window.plonkworthy.state.frames > 5, null, { timeout: 20000 });
      await other.keyboard.press('Space');
      await other.waitForFunction(() => window.plonkworthy.state.paused, null, { timeout: 5000 }).catch(() => {});
      await other.keyboard.down('Escape');
      await other.waitForFunction(() => window.plonkworthy.state.phase === 'ended', null, { timeout: 5000 }).catch(() => {});
      await other.keyboard.up('Escape');
      const stopped = await state(other);
      check(stopped.phase === 'ended' && stopped.signOff === SignOff, 'Escape ends a paused show', stopped.phase);
      await other.close();
    }
    // Escape held until the show has seen it, as a key on the machine would be.
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => window.plonkworthy.state.phase === 'ended', null, { timeout: 10000 });
    await page.keyboard.up('Escape');
    const ended = await state(page);
    check(ended.signOff === SignOff, 'Escape ends the show with the sign-off line', JSON.stringify(ended.signOff));
    check(await page.isVisible('#console') && !(await page.isVisible('#screen')),
      'the page then shows the text screen');
    check((await page.textContent('#console')) === SignOff, 'the text screen holds exactly the sign-off line');
    check(await page.isVisible('#again'), 'and says that a click or a key plays again');
    await page.click('#console');
    await page.waitForFunction(() => window.plonkworthy.state.phase === 'playing' && window.plonkworthy.state.frames > 10,
      null, { timeout: 20000 }).catch(() => {});
    const replay = await state(page);
    check(replay.phase === 'playing' && replay.plays === 2 && !(await page.isVisible('#console')),
      'a click on the text screen plays the show again', `${replay.phase}, showing ${replay.plays}`);
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => window.plonkworthy.state.phase === 'ended', null, { timeout: 10000 });
    await page.keyboard.up('Escape');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.plonkworthy.state.plays === 3 && window.plonkworthy.state.frames > 10,
      null, { timeout: 20000 }).catch(() => {});
    const third = await state(page);
    check(third.phase === 'playing' && third.plays === 3 && third.signOff === '', 'and so does a key', `showing ${third.plays}`);
    // Without sound (?mute) the show runs on the page's own clock.
    await page.goto(url + '?mute');
    await page.waitForFunction(() => window.plonkworthy.state.phase === 'ready', null, { timeout: 30000 });
    await page.click('#start');
    await page.waitForFunction(() => window.plonkworthy.state.frames > 10, null, { timeout: 20000 });
    const mutedFirst = await state(page);
    await page.waitForTimeout(1000);
    const mutedLater = await state(page);
    check(mutedFirst.audio === 'none' && mutedLater.heardFrames > mutedFirst.heardFrames + 24000,
      'muted, the show runs on the page clock', `${mutedFirst.heardFrames} -> ${mutedLater.heardFrames}`);

    // #scene=12 in the address: the show starts at scene 12.
    await page.goto('about:blank');  // a new document: only the address's fragment differs
    await page.goto(url + '?mute#scene=12');
    await page.waitForFunction(() => window.plonkworthy.state.phase === 'ready', null, { timeout: 30000 });
    await page.click('#start');
    await page.waitForFunction(() => window.plonkworthy.state.frames > 5, null, { timeout: 20000 });
    const twelve = await state(page);
    check(twelve.scene === 12, '#scene=12 starts at scene 12', `scene ${twelve.scene} at ${twelve.clockSeconds.toFixed(1)} s`);
    check(await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < data.length; i += 4) if (data[i] | data[i + 1] | data[i + 2]) return true;
      return false;
    }), 'and shows its picture');
    // Paused there, Home: the unbroken run's first frame, which has nothing drawn yet (all black).
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.plonkworthy.state.paused, null, { timeout: 5000 }).catch(() => {});
    await page.keyboard.press('Home');
    await page.waitForFunction(() => window.plonkworthy.state.scene === 1, null, { timeout: 5000 }).catch(() => {});
    await page.waitForTimeout(300);
    const home = page.waitForEvent('download', { timeout: 5000 }).catch(() => null);
    await page.keyboard.press('F12');
    const homeShot = await home;
    check(await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < data.length; i += 4) if (data[i] | data[i + 1] | data[i + 2]) return false;
      return true;
    }) && homeShot && homeShot.suggestedFilename() === 'plonkworthy-s01-f00001.png',
    'Home from scene 12 shows the first frame as the unbroken run does', homeShot ? homeShot.suggestedFilename() : 'no file');
    await page.goto('about:blank');
    await page.goto(url + '?mute#t=1:23');
    await page.waitForFunction(() => window.plonkworthy.state.phase === 'ready', null, { timeout: 30000 });
    await page.click('#start');
    await page.waitForFunction(() => window.plonkworthy.state.frames > 5, null, { timeout: 20000 });
    const at = (await state(page)).clockSeconds;
    check(at >= 83 && at < 85, '#t=1:23 starts 83 s into the show', `${at.toFixed(2)} s`);
    // A place the show does not have: a line says so, and the show starts at its start.
    for (const [hash, says] of [['#scene=99', '#scene=99: the show has scenes 1 to 47'],
      ['#t=abc', '#t=abc: not a time'], ['#t=9:00', '#t=9:00: past the end of the show']]) {
      await page.goto('about:blank');
      await page.goto(url + '?mute' + hash);
      await page.waitForFunction(() => window.plonkworthy.state.phase === 'ready', null, { timeout: 30000 });
      await page.click('#start');
      await page.waitForFunction(() => window.plonkworthy.state.frames > 5, null, { timeout: 20000 });
      const bad = await state(page);
      check(bad.notices.some((line) => line.startsWith(says)) && (await page.isVisible('#notice')) && bad.clockSeconds < 5,
        `${hash} says so and starts at the start`, bad.notices.join(' | '));
    }

    check(elsewhere.length === 0, 'nothing is fetched from elsewhere', elsewhere.join(' '));
    // Opened as a file: one line says how to serve the folder.
    if (process.env.PLONK_PAGE_DIR) {
      const local = await browser.newPage();
      await local.goto('file://' + path.resolve(process.env.PLONK_PAGE_DIR, 'index.html'));
      await local.waitForFunction(() => window.plonkworthy && window.plonkworthy.state.phase === 'failed', null,
        { timeout: 10000 }).catch(() => {});
      const said = await local.textContent('#action');
      check(/python3 -m http\.server/.test(said) && /http:\/\/127\.0\.0\.1:8000\//.test(said),
        'opened as a file, the page says how to serve it', said);
      await local.close();
    }
    check(errors.length === 0, 'no errors on the page', errors.join(' | '));
  } finally {
    await browser.close();
  }
}

main().then(() => {
  console.log(`page: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}, (error) => {
  console.log(`FAIL ${error && error.stack || error}`);
  console.log(`page: ${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
