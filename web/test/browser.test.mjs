// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core. The
// page (WEB_ROOT) and this folder (/test/) are served from localhost; native_frames
// (NATIVE_FRAMES) says what the module must draw; screenshots go to SCREENSHOTS.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import { nativeEffects, timesToCheck } from './native.mjs';
import { pngFromRgba, scenery } from './png.mjs';

const webRoot = process.env.WEB_ROOT;
const testRoot = fileURLToPath(new URL('.', import.meta.url));
const screenshots = process.env.SCREENSHOTS;
mkdirSync(screenshots, { recursive: true });

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  const [root, rest] = path.startsWith('/test/') ? [testRoot, path.slice(6)] : [webRoot, path === '/' ? 'index.html' : path];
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
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = mkdtempSync(join(tmpdir(), 'segue-chromium-'));
let browser;
let page;
const problems = [];  // console errors and uncaught exceptions on the page

function nativeHashes(lines) {
  const run = spawnSync(process.env.NATIVE_FRAMES, { input: lines.join('\n') + '\n', encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trim().split('\n').map((line) => line.split(' '));
}

const shot = (name) => page.screenshot({ path: join(screenshots, `${name}.png`), fullPage: true });
const message = () => page.$eval('#message', (m) => m.textContent);

async function setSize(width, height) {
  await page.$eval('#width', (input, value) => { input.value = value; }, String(width));
  await page.$eval('#height', (input, value) => { input.value = value; }, String(height));
  await page.click('#resize');
}

async function chooseEffect(name) {
  await page.select('#effect', name);
}

before(async () => {
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  page = await browser.newPage();
  await page.setViewport({ width: 1360, height: 1100 });
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  await page.evaluate(() => window.segueApp.ready);
});

after(async () => {
  await browser?.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
});

describe('the page', () => {
  test('loads with no console error and lists every effect of the library', async () => {
    const effects = await page.$$eval('#effect option', (options) => options.map((o) => o.value));
    assert.deepEqual(effects, nativeEffects());
    assert.equal(await message(), '');
    await shot('loaded');
    assert.deepEqual(problems, []);
  });

  test('plays each effect to its end, in real time, with the frame rate shown', async () => {
    for (const effect of nativeEffects()) {
      await chooseEffect(effect);
      await page.evaluate(() => { window.segueApp.lastRun = null; });
      await page.click('#play');
      await page.waitForFunction(() => window.segueApp.lastRun !== null, { timeout: 30000 });
      const run = await page.evaluate(() => window.segueApp.lastRun);
      assert.ok(run.frames >= 5, `${effect}: ${run.frames} frames`);
      assert.match(await page.$eval('#status', (s) => s.textContent), /fps/);
      console.log(`# ${effect} at 1280x720 in the page: ${run.fps.toFixed(1)} fps, ${run.drawMs.toFixed(2)} ms a frame`);
    }
    await shot('played');
    assert.deepEqual(problems, []);
  });

  test('the module\'s frames at chosen times equal the native library\'s; scrubbing draws them', async () => {
    const [width, height] = [200, 120];
    await setSize(width, height);
    const effects = nativeEffects();
    const times = timesToCheck(effects);
    const expected = nativeHashes(effects.map((e) => `${e} ${width} ${height} 32 alone ${times[e].join(',')}`));
    for (const [i, effect] of effects.entries()) {
      await chooseEffect(effect);
      assert.equal(await page.evaluate(async (w, h) => {
        const { noisePicture, FROM_SEED, TO_SEED } = await import('/test/pictures.js');
        return window.segueApp.setRawPictures(noisePicture(w * h * 4, FROM_SEED), noisePicture(w * h * 4, TO_SEED));
      }, width, height), true);
      const got = [];
      for (const time of times[effect]) {
        // The scrubber, as a person moves it.
        await page.$eval('#scrub', (input, value) => {
          input.value = value;
          input.dispatchEvent(new Event('input', { bubbles: true }));
        }, String(time));
        assert.equal(await page.$eval('#time', (t) => t.textContent), `${time} ms`);
        got.push(await page.evaluate(async () => {
          const { frameHash } = await import('/test/pictures.js');
          const { segue, transition } = window.segueApp;
          const bytes = segue.module.HEAPU8.subarray(transition.aloneAddress, transition.aloneAddress + transition.byteLength);
          return frameHash(bytes, transition.width, transition.height, 32, transition.pitch);
        }));
      }
      assert.deepEqual(got, expected[i], effect);
    }
    await shot('scrubbed-noise');
    // Back to the built-in pair at the full size, scrubbed half-way through the ripple.
    await setSize(1280, 720);
    await page.click('#builtin');
    await chooseEffect('ripple');
    const before = await page.evaluate(() => document.getElementById('stage').toDataURL());
    await page.$eval('#scrub', (input) => { input.value = '1800'; input.dispatchEvent(new Event('input')); });
    const afterScrub = await page.evaluate(() => document.getElementById('stage').toDataURL());
    assert.notEqual(afterScrub, before, 'the stage shows the new frame');
    await page.$eval('#scrub-all', (input) => { input.value = '450'; input.dispatchEvent(new Event('input')); });
    await shot('ripple-scrubbed');
    assert.deepEqual(problems, []);
  });

  test('the timing curve selector and text field ease the frames as the native library does', async () => {
    const [width, height] = [200, 120];
    await setSize(width, height);
    await chooseEffect('clock');
    assert.equal(await page.evaluate(async (w, h) => {
      const { noisePicture, FROM_SEED, TO_SEED } = await import('/test/pictures.js');
      return window.segueApp.setRawPictures(noisePicture(w * h * 4, FROM_SEED), noisePicture(w * h * 4, TO_SEED));
    }, width, height), true);
    const curves = ['linear', 'ease-in', 'steps(3, jump-none)'];
    const expected = nativeHashes(curves.map((c) => `clock ${width} ${height} 32 alone 400 easing=${c.replace(/\s/g, '')}`));
    const stageFrame = async () => {
      await page.$eval('#scrub', (input) => { input.value = '400'; input.dispatchEvent(new Event('input')); });
      return page.evaluate(async () => {
        const { frameHash } = await import('/test/pictures.js');
        const { segue, transition } = window.segueApp;
        const bytes = segue.module.HEAPU8.subarray(transition.aloneAddress, transition.aloneAddress + transition.byteLength);
        return [frameHash(bytes, transition.width, transition.height, 32, transition.pitch), transition.easing];
      });
    };
    assert.deepEqual(await stageFrame(), [expected[0][0], 'linear']);
    await page.select('#easing', 'ease-in');
    assert.deepEqual(await stageFrame(), [expected[1][0], 'ease-in']);
    assert.match(await page.$eval('#eased', (e) => e.textContent), /the frame of \d+ ms/);
    const typeCurve = (text) => page.$eval('#easing-text', (input, value) => {
      input.value = value;
      input.dispatchEvent(new Event('change'));
    }, text);
    await typeCurve('steps(3, jump-none)');
    assert.equal(await page.$eval('#easing', (s) => s.value), '');
    assert.deepEqual(await stageFrame(), [expected[2][0], 'steps(3, jump-none)']);
    // A curve the library refuses says why and leaves the curve as it was.
    await typeCurve('steps(0)');
    assert.match(await message(), /^steps\(0\): ./);
    assert.deepEqual(await stageFrame(), [expected[2][0], 'steps(3, jump-none)']);
    await shot('clock-stepped');
    await page.select('#easing', 'linear');
    assert.equal(await message(), '');
    assert.deepEqual(await stageFrame(), [expected[0][0], 'linear']);
    assert.deepEqual(problems, []);
  });

  test('all the effects side by side play to their ends', async () => {
    await page.click('#play-all');
    await page.waitForFunction(() => window.segueApp.playingAll === false, { timeout: 30000 });
    assert.equal(await page.$$eval('#all canvas', (c) => c.length), nativeEffects().length);
    assert.deepEqual(problems, []);
  });

  test('a file that is no picture gives a message, and the page goes on', async () => {
    const bad = join(profile, 'not-a-picture.png');
    writeFileSync(bad, 'this is text, not a picture');
    const input = await page.$('#from-file');
    await input.uploadFile(bad);
    await page.waitForFunction(() => document.getElementById('message').textContent !== '');
    assert.equal(await message(), 'not-a-picture.png could not be read as a picture');
    assert.equal(await page.$eval('#message', (m) => getComputedStyle(m).visibility), 'visible');
    await shot('bad-file');
    await page.$eval('#scrub', (input) => { input.value = '900'; input.dispatchEvent(new Event('input')); });
    assert.equal(await page.$eval('#time', (t) => t.textContent), '900 ms');
  });

  test('the gallery shows the built-in pictures and the visitor\'s own, and steps through them', async () => {
    const gallery = () => page.$eval('#gallery', (g) => ({ index: g.index, slides: g.slides.map((s) => s.alt), effect: g.effect }));
    await page.waitForFunction(() => document.getElementById('gallery').index === 0);
    assert.equal((await gallery()).slides.length, 2);
    const own = join(profile, 'my-picture.png');
    writeFileSync(own, pngFromRgba(120, 90, scenery(120, 90, 1)));
    const input = await page.$('#gallery-files');
    await input.uploadFile(own);
    await page.waitForFunction(() => document.getElementById('gallery').slides.length === 3);
    await page.select('#gallery-effect', 'ripple');
    for (const index of [1, 2, 0]) {
      await (await page.evaluateHandle(() => document.getElementById('gallery').shadowRoot.querySelector('.next'))).click();
      await page.waitForFunction((i) => document.getElementById('gallery').index === i, {}, index);
    }
    assert.deepEqual(await gallery(), { index: 0, effect: 'ripple', slides: [
      'Green hills under a blue sky with a yellow sun', 'The word Segue on warm red and orange stripes', 'my-picture.png'] });
    await page.$eval('#gallery', (g) => g.scrollIntoView());
    await shot('gallery');
    assert.deepEqual(problems, []);
  });

  test('a size the library refuses gives its message; a good size clears it', async () => {
    await chooseEffect('clock');
    await setSize(64, 20000);
    assert.equal(await message(), 'clock at 64x20000: the picture has more rows than this effect can draw');
    await page.click('#play');  // nothing to play: no loop starts
    assert.equal(await page.evaluate(() => window.segueApp.playing), null);
    await shot('refused-size');
    await setSize(640, 360);
    assert.equal(await message(), '');
    await chooseEffect('split');
    await page.$eval('#scrub', (input) => { input.value = '500'; input.dispatchEvent(new Event('input')); });
    await shot('split-640x360');
    // Errors shown on the page are the page's own messages, never console errors.
    assert.deepEqual(problems, []);
  });
});
