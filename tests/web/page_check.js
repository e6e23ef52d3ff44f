// The web page in Chromium: loads it from the local server given as the first argument, clicks
// start, checks that the picture changes, that the sound output runs, that nothing is fetched
// from elsewhere, and that Escape ends the show with the sign-off line on the text screen.
// Needs playwright-core (on NODE_PATH) and Chromium on PATH; prints the frame rate it saw.
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');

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
    check((await page.textContent('#start')).trim() === 'click to start', 'the start overlay says "click to start"');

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

    const size = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return [canvas.getBoundingClientRect().width, canvas.getBoundingClientRect().height];
    });
    check(Math.abs(size[0] * 3 - size[1] * 4) <= 4 && size[0] === 1024, 'the picture fills the window at 4:3',
      `${size[0]}x${size[1]}`);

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

    // Escape held until the show has seen it, as a key on the machine would be.
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => window.plonkworthy.state.phase === 'ended', null, { timeout: 10000 });
    await page.keyboard.up('Escape');
    const ended = await state(page);
    check(ended.signOff === SignOff, 'Escape ends the show with the sign-off line', JSON.stringify(ended.signOff));
    check(await page.isVisible('#console') && !(await page.isVisible('#screen')),
      'the page then shows the text screen');
    check((await page.textContent('#console')) === SignOff, 'the text screen holds exactly the sign-off line');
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

    check(elsewhere.length === 0, 'nothing is fetched from elsewhere', elsewhere.join(' '));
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
