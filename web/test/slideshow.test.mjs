// <segue-slideshow> in a real browser: Debian's chromium, headless, driven by puppeteer-core.
// The element's page (slideshow.html) and this folder are served from 127.0.0.1 as /test/,
// the package's folder (WEB_ROOT) at the root, and pictures made here as /fixtures/ (also
// from localhost, another origin, for a picture without CORS). native_frames
// (NATIVE_FRAMES) says what the library draws.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import { pngFromRgba, scenery } from './png.mjs';
import { FROM_SEED, TO_SEED, noisePicture } from './pictures.js';

const webRoot = process.env.WEB_ROOT;
const testRoot = fileURLToPath(new URL('.', import.meta.url));
const fixtures = mkdtempSync(join(tmpdir(), 'segue-slides-'));
const NOISE = { width: 200, height: 120 };

function writeFixtures() {
  const { width, height } = NOISE;
  writeFileSync(join(fixtures, 'noise-from.png'), pngFromRgba(width, height, noisePicture(width * height * 4, FROM_SEED)));
  writeFileSync(join(fixtures, 'noise-to.png'), pngFromRgba(width, height, noisePicture(width * height * 4, TO_SEED)));
  for (const [name, w, h, kind] of [['wide', 300, 200, 0], ['tall', 160, 240, 1], ['strip', 400, 100, 2], ['small', 64, 36, 3]]) {
    writeFileSync(join(fixtures, `${name}.png`), pngFromRgba(w, h, scenery(w, h, kind)));
  }
  writeFileSync(join(fixtures, 'not-a-picture.png'), 'this is text, not a picture\n');
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  const [root, rest] = path.startsWith('/test/') ? [testRoot, path.slice(6)]
    : path.startsWith('/fixtures/') ? [fixtures, path.slice(10)] : [webRoot, path];
  const file = join(root, normalize(rest).replace(/^(\.\.[/\\])+/, ''));
  try {
    const body = readFileSync(file);
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;
const origin = `http://127.0.0.1:${port}`;
const otherOrigin = `http://localhost:${port}`;

const profile = mkdtempSync(join(tmpdir(), 'segue-chromium-'));
let browser;
let page;
const problems = [];  // console errors and uncaught exceptions on the page
const warnings = [];

function nativeHashes(lines) {
  const run = spawnSync(process.env.NATIVE_FRAMES, { input: lines.join('\n') + '\n', encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trim().split('\n').map((line) => line.split(' '));
}

// Runs body(helpers, arg) in the page, with the helpers module.
const inPage = (body, arg) => page.evaluate(async (source, value) => {
  const helpers = await import('/test/slideshow-helpers.js');
  // eslint-disable-next-line no-new-func
  return new Function('h', 'arg', `return (${source})(h, arg);`)(helpers, value);
}, body.toString(), arg);

const img = (name, more = '') => `<img src="/fixtures/${name}.png" alt="${name}"${more ? ' ' + more : ''}>`;

before(async () => {
  writeFixtures();
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--headless', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-quic',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
    if (m.type() === 'warn' || m.type() === 'warning') warnings.push(m.text());
  });
  page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
  await page.goto(`${origin}/test/slideshow.html`, { waitUntil: 'load' });
  await page.evaluate(() => window.testReady);
});

afterEach(async () => {
  await page.evaluate(() => { document.getElementById('box').replaceChildren(); });
});

after(async () => {
  await browser?.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
  rmSync(fixtures, { recursive: true, force: true });
});

// Steps the element (next, prev or goTo) on the test's clock at `start`, then, for each
// time, sets the clock that far in and holds the canvas to the library's frame on its own.
async function holdSteps(steps) {
  for (const s of steps) {
    const got = await inPage(async (h, { s }) => {
      const show = document.querySelector('segue-slideshow');
      h.fake.now = s.start;
      await (s.action === 'goTo' ? show.goTo(s.to) : show[s.action]());
      const seen = [];
      for (const [elapsed, frameMs] of s.times) {
        h.fake.now = s.start + elapsed;
        show.redraw();
        const parameters = s.duration === undefined ? {} : await h.durationParameters(s.effect, s.duration);
        const ended = frameMs === null;
        seen.push(await h.differenceFrom(show, { from: s.from, to: s.to, effect: ended ? null : s.effect, parameters,
          easing: s.easing, timeMs: frameMs }));
      }
      return { index: show.index, seen };
    }, { s });
    assert.equal(got.index, s.to, `${s.action} to ${s.to}`);
    assert.deepEqual(got.seen, s.times.map(() => 0), `${s.action} ${s.from} -> ${s.to} by ${s.effect}: bytes that differ`);
  }
}

describe('<segue-slideshow>: frames', () => {
  test('the canvas is the library\'s frame on its own of the fitted slides at the clock\'s time, cover and contain', async () => {
    const cases = [
      { attributes: 'effect="clock,ripple,split" fit="cover"', steps: [
        { action: 'next', from: 0, to: 1, effect: 'ripple', start: 5000, times: [[0, 0], [1000, 1000], [2999, 2999], [4000, null]] },
        { action: 'next', from: 1, to: 2, effect: 'split', start: 10000, times: [[350, 350], [999, 999], [1000, null]] },
        { action: 'prev', from: 2, to: 1, effect: 'ripple', start: 20000, times: [[1800, 1800]] },
      ] },
      // The element's duration and curve; the ripple, which has no duration parameter,
      // plays its own 4000 ms of frames over the 1200 asked.
      { attributes: 'effect="flip_black,ripple,clock" fit="contain" background="#204060" duration="1200" easing="ease-in"', steps: [
        { action: 'next', from: 0, to: 1, effect: 'ripple', start: 3000, easing: 'ease-in', times: [[300, 1000], [901, 3003], [1200, null]] },
        { action: 'goTo', from: 1, to: 2, effect: 'clock', duration: 1200, start: 6000, easing: 'ease-in', times: [[600, 600], [1199, 1199]] },
        { action: 'goTo', from: 2, to: 0, effect: 'flip_black', duration: 1200, start: 9000, easing: 'ease-in', times: [[100, 100], [700, 700]] },
      ] },
    ];
    for (const c of cases) {
      await inPage((h, html) => h.makeShow(html),
        `<segue-slideshow ${c.attributes}>${img('wide')}${img('tall')}${img('strip')}</segue-slideshow>`);
      assert.equal(await inPage((h) => h.differenceFrom(document.querySelector('segue-slideshow'), { to: 0 })), 0,
        'the first slide, fitted');
      await holdSteps(c.steps);
    }
    assert.deepEqual(problems, []);
  });

  test('slides of the canvas\'s own size, decoded without colour conversion, give the native library\'s frames', async () => {
    const effects = ['flip_black', 'flip_white', 'ripple', 'clock', 'split'];
    const times = { flip_black: [250, 700], flip_white: [480, 999], ripple: [1000, 3100], clock: [400, 1499], split: [300, 650] };
    const expected = nativeHashes(effects.map((e) => `${e} ${NOISE.width} ${NOISE.height} 32 alone ${times[e].join(',')}`));
    // From the outgoing noise to the incoming, once for each effect, back to the outgoing between.
    const slides = effects.map((e) => `${img('noise-from')}${img('noise-to', `data-effect="${e}"`)}`).join('');
    await inPage((h, html) => h.makeShow(html), `<segue-slideshow color-space-conversion="none" effect="split"
      style="width:${NOISE.width}px;height:${NOISE.height}px">${slides}</segue-slideshow>`);
    const got = await inPage(async (h, times) => {
      const { frameHash } = await import('/test/pictures.js');
      const show = document.querySelector('segue-slideshow');
      const hashes = [];
      for (const [i, effect] of Object.keys(times).entries()) {
        if (i > 0) await show.next();  // to the outgoing noise again: ended by the next step
        h.fake.now += 100000;
        await show.next();
        const start = h.fake.now;
        const row = [];
        for (const t of times[effect]) {
          h.fake.now = start + t;
          show.redraw();
          const canvas = h.canvasOf(show);
          row.push(frameHash(h.canvasBytes(show), canvas.width, canvas.height, 32, canvas.width * 4));
        }
        hashes.push(row);
      }
      return hashes;
    }, times);
    assert.deepEqual(got, expected);
    assert.deepEqual(problems, []);
  });

  test('each slide\'s data-effect, data-duration and data-easing bring it in, going forward and back', async () => {
    await inPage((h, html) => h.makeShow(html), `<segue-slideshow effect="clock" duration="900">${img('wide')}` +
      `${img('tall', 'data-effect="split" data-duration="700" data-easing="ease-out"')}` +
      `${img('strip', 'data-effect="flip_white"')}</segue-slideshow>`);
    await holdSteps([
      { action: 'next', from: 0, to: 1, effect: 'split', duration: 700, easing: 'ease-out', start: 2000, times: [[200, 200], [699, 699], [700, null]] },
      { action: 'next', from: 1, to: 2, effect: 'flip_white', duration: 900, start: 4000, times: [[450, 450]] },
      { action: 'prev', from: 2, to: 1, effect: 'split', duration: 700, easing: 'ease-out', start: 6000, times: [[350, 350]] },
      { action: 'prev', from: 1, to: 0, effect: 'clock', duration: 900, start: 8000, times: [[10, 10], [899, 899], [900, null]] },
    ]);
    assert.deepEqual(problems, []);
  });
});
