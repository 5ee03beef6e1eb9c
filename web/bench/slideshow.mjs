// <segue-slideshow> in the page: every effect played at 1280x720 CSS pixels at a device
// pixel ratio of 1, in headless chromium (CHROMIUM), for 2 s of requestAnimationFrame
// each, the effects interleaved over ROUNDS rounds. For each effect: the frames the element
// drew in the 2 s (60 fps is 120), and the time a frame cost (the library's frame on its
// own and its copy into the canvas), the median and the fastest. WEB_ROOT is the package's
// folder, with dist/ built.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium, serveFolders } from '../test/chromium.mjs';
import { pngFromRgba, scenery } from '../test/png.mjs';

const ROUNDS = Number(process.env.ROUNDS ?? 3);
const WINDOW_MS = 2000;
const webRoot = process.env.WEB_ROOT;
const benchRoot = fileURLToPath(new URL('.', import.meta.url));
const profile = mkdtempSync(join(tmpdir(), 'segue-bench-chromium-'));
const pictures = { 'first.png': pngFromRgba(1280, 720, scenery(1280, 720, 0)), 'second.png': pngFromRgba(1280, 720, scenery(1280, 720, 2)) };

const server = await serveFolders([['/pictures/', (name) => pictures[name]], ['/bench/', benchRoot], ['/', webRoot]]);
const browser = await launchChromium(profile);
const page = await browser.newPage();
await page.setViewport({ width: 1300, height: 740, deviceScaleFactor: 1 });
const problems = [];
page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
page.on('pageerror', (error) => problems.push(error.message));
await page.goto(`${server.origin}/bench/slideshow.html`, { waitUntil: 'load' });
await page.waitForFunction(() => document.querySelector('segue-slideshow')?.index === 0, { timeout: 30000 });

const canvas = await page.$eval('segue-slideshow', (s) => [s.shadowRoot.querySelector('canvas').width, s.shadowRoot.querySelector('canvas').height]);
const effects = await page.evaluate(async () => (await (await import('/slideshow.js')).slideshowSegue()).effects.map((e) => e.name));

// One effect over 2 s of display frames: a transition longer than the window, begun at
// its start (the ripple's own 4000 ms play over it too).
const playFor2s = (effect, windowMs) => page.evaluate(async (effect, windowMs) => {
  const show = document.querySelector('segue-slideshow');
  show.effect = effect;
  show.duration = windowMs + 500;
  await new Promise((resolve) => requestAnimationFrame(resolve));
  window.frameCost.frames = [];
  await show.next();
  const start = performance.now();
  let displayFrames = 0;
  await new Promise((resolve) => {
    const tick = (now) => {
      ++displayFrames;
      if (now - start < windowMs) requestAnimationFrame(tick);
      else resolve();
    };
    requestAnimationFrame(tick);
  });
  const frames = window.frameCost.frames.splice(0);
  return { drawn: frames.length - 1, displayFrames, costs: frames.slice(1) };  // the first drawn as the step began
}, effect, windowMs);

const results = Object.fromEntries(effects.map((e) => [e, []]));
for (let round = 0; round < ROUNDS; ++round) {
  for (const effect of effects) results[effect].push(await playFor2s(effect, WINDOW_MS));
}
await browser.close();
server.close();
rmSync(profile, { recursive: true, force: true });
if (problems.length > 0) throw new Error(`the page reported: ${problems.join('; ')}`);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
console.log(`<segue-slideshow> at 1280x720 CSS pixels, canvas ${canvas.join('x')}, device pixel ratio 1, headless chromium: ` +
  `${ROUNDS} rounds of ${WINDOW_MS / 1000} s of requestAnimationFrame for each effect, interleaved`);
for (const effect of effects) {
  const runs = results[effect];
  console.log(`${effect}: fewest frames drawn in a round ${Math.min(...runs.map((r) => r.drawn))}, ` +
    `display frames ${median(runs.map((r) => r.displayFrames))} (median of rounds)`);
}
// The table of docs/benchmarks.md: frames drawn, the median of rounds; the page's clock reads to 0.1 ms.
console.log('| effect | frames drawn in 2 s | frame time median | fastest |');
console.log('|---|---:|---:|---:|');
for (const effect of effects) {
  const runs = results[effect];
  const costs = runs.flatMap((r) => r.costs);
  console.log(`| ${effect} | ${median(runs.map((r) => r.drawn))} | ${median(costs).toFixed(1)} ms | ${Math.min(...costs).toFixed(1)} ms |`);
}
