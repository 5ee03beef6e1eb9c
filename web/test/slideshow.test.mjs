// <segue-slideshow> in a real browser: Debian's chromium, headless, driven by puppeteer-core.
// The element's page (slideshow.html) and this folder are served from 127.0.0.1 as /test/,
// the package's folder (WEB_ROOT) at the root, and pictures made here as /fixtures/ (also
// from localhost, another origin, for a picture without CORS). native_frames
// (NATIVE_FRAMES) says what the library draws.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchChromium, serveFolders } from './chromium.mjs';
import { nativeEffects, timesToCheck } from './native.mjs';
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
  // 300 small pictures of their own, for the long run.
  for (let i = 0; i < 300; ++i) {
    const rgba = scenery(32, 18, i % 4);
    for (let p = 0; p < 18; ++p) rgba.set([255, 255, 255], (p * 32 + (i % 32)) * 4);
    writeFileSync(join(fixtures, `many-${i}.png`), pngFromRgba(32, 18, rgba));
  }
}

const fetched = [];  // the fixtures asked for, in order
const server = await serveFolders([['/test/', testRoot], ['/fixtures/', (name) => {
  fetched.push(name);
  return readFileSync(join(fixtures, name));
}], ['/', webRoot]]);
const { origin } = server;
const otherOrigin = `http://localhost:${server.port}`;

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
  return new Function('h', 'arg', `return (${source})(h, arg);`)(helpers, value);
}, body.toString(), arg);

const img = (name, more = '') => `<img src="/fixtures/${name}.png" alt="${name}"${more ? ' ' + more : ''}>`;

before(async () => {
  writeFixtures();
  browser = await launchChromium(profile);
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
    const effects = nativeEffects();
    const times = timesToCheck(effects);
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

// The element on the page, the events it has sent since the last look (and forgets them).
const state = () => inPage(() => {
  const show = document.querySelector('segue-slideshow');
  const events = show.events.splice(0);
  return { index: show.index, playing: show.playing, events };
});

const settle = (index) => inPage((h, i) => h.until(() => document.querySelector('segue-slideshow').index === i), index);

// The button `name` (prev, next, rotation) in the element's shadow root.
const button = (name) => page.evaluateHandle((n) => document.querySelector('segue-slideshow').shadowRoot.querySelector(`.${n}`), name);

describe('<segue-slideshow>: input, events, accessibility', () => {
  test('keys, buttons and swipes step; a step during a transition ends it on its incoming picture first', async () => {
    await inPage((h, html) => h.makeShow(html), `<segue-slideshow controls aria-label="Scenery" effect="clock">` +
      `${img('wide')}${img('tall')}${img('strip')}${img('small')}</segue-slideshow>`);
    assert.deepEqual(await page.$eval('segue-slideshow', (s) => [s.getAttribute('role'), s.getAttribute('aria-roledescription'),
      s.getAttribute('aria-label'), s.tabIndex]), ['region', 'carousel', 'Scenery', 0]);
    assert.deepEqual(await page.$eval('segue-slideshow', (s) => [...s.shadowRoot.querySelectorAll('button')]
      .map((b) => [b.className, b.getAttribute('aria-label'), b.hidden])), [
      ['prev', 'Previous slide', false], ['next', 'Next slide', false], ['rotation', 'Play the slideshow', true]]);
    await page.focus('segue-slideshow');
    const cases = [
      // [what is done, the slide after it, the events it sends]
      [() => page.keyboard.press('ArrowRight'), 1, [{ type: 'slidechange', from: 0, to: 1 }]],
      // During the transition from 0 to 1: it ends on 1, then the next begins.
      [() => page.keyboard.press('ArrowRight'), 2, [{ type: 'transitionend', from: 0, to: 1, completed: false },
        { type: 'slidechange', from: 1, to: 2 }]],
      [() => page.keyboard.press('End'), 3, [{ type: 'transitionend', from: 1, to: 2, completed: false },
        { type: 'slidechange', from: 2, to: 3 }]],
      [() => page.keyboard.press('ArrowRight'), 3, []],  // the last, without loop
      [async () => { await inPage((h) => { h.fake.now += 100000; document.querySelector('segue-slideshow').redraw(); }); }, 3,
        [{ type: 'transitionend', from: 2, to: 3, completed: true }]],
      [() => page.keyboard.press('Home'), 0, [{ type: 'slidechange', from: 3, to: 0 }]],
      [() => page.keyboard.press('ArrowLeft'), 0, []],  // the first, without loop: no step, the transition goes on
      [async () => (await button('next')).click(), 1, [{ type: 'transitionend', from: 3, to: 0, completed: false },
        { type: 'slidechange', from: 0, to: 1 }]],
      [async () => (await button('prev')).click(), 0, [{ type: 'transitionend', from: 0, to: 1, completed: false },
        { type: 'slidechange', from: 1, to: 0 }]],
      [() => swipe(-120, 10), 1, [{ type: 'transitionend', from: 1, to: 0, completed: false }, { type: 'slidechange', from: 0, to: 1 }]],
      [() => swipe(120, -5), 0, [{ type: 'transitionend', from: 0, to: 1, completed: false }, { type: 'slidechange', from: 1, to: 0 }]],
      [() => swipe(20, 0), 0, []],     // too short for a swipe
      [() => swipe(-60, 150), 0, []],  // more down than across: the page's scroll
    ];
    for (const [i, [act, index, events]] of cases.entries()) {
      await act();
      await settle(index).catch((error) => assert.fail(`case ${i}: ${error.message}; ${JSON.stringify(state)}`));
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 30))));
      const got = await state();
      assert.equal(got.index, index, `case ${i}`);
      assert.deepEqual(got.events.map((e) => Object.fromEntries(Object.entries(e).filter(([, v]) => v !== undefined && v !== null))),
        events, `case ${i}`);
    }
    assert.equal(await page.$eval('segue-slideshow', (s) => s.shadowRoot.querySelector('.position').textContent), '1 / 4');
    assert.deepEqual(problems, []);
  });

  test('each slide\'s alt text goes to a polite live region; with loop the ends wrap', async () => {
    await inPage((h, html) => h.makeShow(html), `<segue-slideshow loop>${img('wide')}${img('tall')}` +
      '<img src="/fixtures/strip.png" alt=""></segue-slideshow>');
    const live = () => page.$eval('segue-slideshow', (s) => {
      const region = s.shadowRoot.querySelector('[aria-live]');
      return [region.getAttribute('aria-live'), region.textContent];
    });
    assert.deepEqual(await live(), ['polite', 'wide']);
    await inPage(() => document.querySelector('segue-slideshow').prev());
    assert.equal((await state()).index, 2);
    assert.deepEqual(await live(), ['polite', 'Slide 3 of 3']);  // no alt text: its place
    await inPage(() => document.querySelector('segue-slideshow').next());
    assert.equal((await state()).index, 0);
    await inPage(() => document.querySelector('segue-slideshow').next());
    assert.deepEqual(await live(), ['polite', 'tall']);
    assert.deepEqual(problems, []);
  });

  test('autoplay steps after each hold, waits while hovered or focused, silences the live region, and pauses from its control', async () => {
    await page.mouse.move(900, 700);
    // The real clock here.
    await inPage((h, html) => h.makeShow(html, { clock: false }), `<segue-slideshow autoplay loop hold="0.15" duration="100"
      effect="split">${img('wide')}${img('tall')}${img('strip')}</segue-slideshow>`);
    const rotation = () => page.$eval('segue-slideshow', (s) => {
      const b = s.shadowRoot.querySelector('.rotation');
      return [b.hidden, b.getAttribute('aria-label'), s.shadowRoot.querySelector('[aria-live]').getAttribute('aria-live')];
    });
    assert.deepEqual(await rotation(), [false, 'Pause the slideshow', 'off']);  // shown without `controls`
    await settle(2);
    const waitAWhile = () => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 900)));
    for (const [hold, release] of [
      [() => page.hover('segue-slideshow'), () => page.mouse.move(900, 700)],
      [() => page.focus('segue-slideshow'), () => page.evaluate(() => document.activeElement.blur())],
    ]) {
      await hold();
      await waitAWhile();  // a transition under way ends
      const before = (await state()).index;
      await waitAWhile();
      assert.equal((await state()).index, before, 'no step while hovered or focused');
      await release();
      await settle((before + 1) % 3);
    }
    await (await button('rotation')).click();
    await page.mouse.move(900, 700);
    await page.evaluate(() => document.activeElement?.blur());
    assert.deepEqual(await rotation(), [false, 'Play the slideshow', 'polite']);
    await waitAWhile();
    const paused = (await state()).index;
    await waitAWhile();
    assert.deepEqual([(await state()).index, (await state()).playing], [paused, false]);
    assert.deepEqual(problems, []);
  });

  test('under prefers-reduced-motion: reduce it does not autoplay, and steps are cuts', async () => {
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    try {
      await inPage((h, html) => h.makeShow(html), `<segue-slideshow autoplay hold="0.1" effect="ripple">` +
        `${img('wide')}${img('tall')}</segue-slideshow>`);
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
      assert.deepEqual(await state(), { index: 0, playing: false, events: [] });
      assert.equal(await page.$eval('segue-slideshow', (s) => s.shadowRoot.querySelector('.rotation').getAttribute('aria-label')),
        'Play the slideshow');
      const cut = await inPage(async (h) => {
        const show = document.querySelector('segue-slideshow');
        await show.next();  // the clock has not moved: a transition would still show slide 0
        return h.differenceFrom(show, { to: 1 });
      });
      assert.equal(cut, 0, 'slide 1 whole at once');
      assert.deepEqual((await state()).events, [{ type: 'slidechange', from: 0, to: 1 }]);
    } finally {
      await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'no-preference' }]);
    }
    assert.deepEqual(problems, []);
  });
});

// A pointer drag across the element's middle by dx, dy CSS pixels.
async function swipe(dx, dy) {
  const box = await (await page.$('segue-slideshow')).boundingBox();
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y + dy / 2);
  await page.mouse.move(x + dx, y + dy);
  await page.mouse.up();
}

describe('<segue-slideshow>: sizes', () => {
  test('a resize during a transition carries it on at the new size from the same time; the pixel ratio counts up to 2', async () => {
    await inPage((h, html) => h.makeShow(html), `<segue-slideshow effect="ripple">${img('wide')}${img('tall')}</segue-slideshow>`);
    const frameAt = (size) => inPage(async (h, size) => {
      const show = document.querySelector('segue-slideshow');
      if (size) {
        show.style.width = `${size[0]}px`;
        show.style.height = `${size[1]}px`;
      }
      const canvas = h.canvasOf(show);
      await h.until(() => !size || canvas.width === Math.round(size[0] * Math.min(devicePixelRatio, 2)));
      show.redraw();
      return [canvas.width, canvas.height,
        await h.differenceFrom(show, { from: 0, to: 1, effect: 'ripple', timeMs: h.fake.now - 1000 })];
    }, size);
    await inPage(async (h) => {
      h.fake.now = 1000;
      await document.querySelector('segue-slideshow').next();
      h.fake.now = 2200;
    });
    assert.deepEqual(await frameAt(null), [320, 180, 0]);
    assert.deepEqual(await frameAt([480, 200]), [480, 200, 0]);
    try {
      for (const [ratio, canvas] of [[2, [960, 400]], [3, [960, 400]], [1.5, [720, 300]]]) {
        // The viewport's width changes too: headless chromium sends a page whose emulated
        // ratio alone changes neither a resize nor a media query's change, as zooming does.
        await page.setViewport({ width: 1000 + ratio * 10, height: 800, deviceScaleFactor: ratio });
        await inPage((h, [w]) => h.until(() => h.canvasOf(document.querySelector('segue-slideshow')).width === w), canvas).catch(async (e) => assert.fail(e.message + JSON.stringify(await page.evaluate(() => [devicePixelRatio, document.querySelector('segue-slideshow').shadowRoot.querySelector('canvas').width]))));
        assert.deepEqual(await frameAt(null), [...canvas, 0], `device pixel ratio ${ratio}`);
      }
    } finally {
      await page.setViewport({ width: 1000, height: 800, deviceScaleFactor: 1 });
    }
    assert.deepEqual(problems, []);
  });
});

describe('<segue-slideshow>: slides that fail', () => {
  test('a file that is no picture and a picture from another origin without CORS are skipped, each with an error event and one warning', async () => {
    warnings.length = 0;
    await inPage((h, html) => h.makeShow(html), `<segue-slideshow effect="split">${img('wide')}` +
      `<img src="/fixtures/not-a-picture.png" alt="text">${img('tall')}` +
      `<img src="${otherOrigin}/fixtures/strip.png" alt="elsewhere"></segue-slideshow>`);
    const step = (action) => inPage(async (h, action) => {
      const show = document.querySelector('segue-slideshow');
      h.fake.now += 100000;
      await show[action]();
    }, action);
    await step('next');
    // Slide 3, the one ahead, is decoded before it is needed: it fails too.
    await inPage((h) => h.until(() => document.querySelector('segue-slideshow').events.length === 3));
    const first = await state();
    assert.equal(first.index, 2);
    assert.deepEqual(first.events.map((e) => [e.type, e.index ?? e.from, e.to ?? null]),
      [['error', 1, null], ['slidechange', 0, 2], ['error', 3, null]]);
    assert.match(first.events[0].reason, /could not be loaded or decoded/);
    assert.match(first.events[2].reason, /another origin without CORS/);
    await step('next');  // no slide after 2 that has not failed, without loop
    for (const action of ['prev', 'next', 'prev', 'next']) await step(action);  // past the failed ones again
    assert.deepEqual((await state()).events.filter((e) => e.type === 'error'), []);
    assert.equal((await state()).index, 2);
    await page.$eval('segue-slideshow', (s) => { s.loop = true; });
    await step('next');  // with loop: past the last, which failed, to the first
    assert.equal((await state()).index, 0);
    assert.deepEqual(warnings.filter((w) => w.startsWith('segue-slideshow:')).map((w) => w.replace(/ \(.*\)/, '')), [
      'segue-slideshow: slide 1 is skipped: it could not be loaded or decoded',
      'segue-slideshow: slide 3 is skipped: it comes from another origin without CORS, and would taint the canvas']);
    assert.deepEqual(problems, []);
  });
});

describe('<segue-slideshow>: memory', () => {
  // The slides load lazily: none is on screen, so each loads only when the element decodes it.
  test('300 slides stepped through three times: the JS heap after garbage collection flat, WebAssembly memory not growing, three pictures decoded at most', async () => {
    const session = await page.createCDPSession();
    const measure = async () => {
      await session.send('HeapProfiler.collectGarbage');
      await session.send('HeapProfiler.collectGarbage');
      const { usedSize } = await session.send('Runtime.getHeapUsage');
      const wasm = await inPage(async (h) => (await h.wasmBytes()));
      return { heap: usedSize, wasm };
    };
    await inPage(async (h) => {
      // A count of the decoded pictures open at once.
      window.openBitmaps = { now: 0, most: 0 };
      const create = window.createImageBitmap;
      window.plainCreateImageBitmap = create;
      window.createImageBitmap = async (...args) => {
        const bitmap = await create(...args);
        window.openBitmaps.most = Math.max(window.openBitmaps.most, ++window.openBitmaps.now);
        const close = bitmap.close.bind(bitmap);
        bitmap.close = () => { --window.openBitmaps.now; close(); };
        return bitmap;
      };
      await h.makeShow(`<segue-slideshow loop effect="cycle">${Array.from({ length: 300 },
        (_, i) => `<img src="/fixtures/many-${i}.png" alt="${i}" loading="lazy">`).join('')}</segue-slideshow>`);
    });
    // Only the first and the one ahead of it have been fetched.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
    assert.deepEqual(fetched.filter((name) => name.startsWith('many-')), ['many-0.png', 'many-1.png']);
    const round = () => inPage(async (h) => {
      const show = document.querySelector('segue-slideshow');
      let most = 0;
      for (let i = 0; i < 300; ++i) {
        await show.next();
        h.fake.now += 200;  // each step in the middle of a transition, which the next ends
        show.redraw();
        show.events.length = 0;  // the test's own record, not to be counted
        most = Math.max(most, window.openBitmaps.now);
      }
      return { index: show.index, most };
    });
    const rounds = [];
    for (let i = 0; i < 3; ++i) rounds.push({ ...(await round()), ...(await measure()) });
    assert.equal(await page.evaluate(() => {
      document.querySelector('segue-slideshow').remove();
      return window.openBitmaps.now;
    }), 0, 'pictures still open once the element has left the page');
    await page.evaluate(() => { window.createImageBitmap = window.plainCreateImageBitmap; });
    console.log(`# after each round of 300 steps: ${rounds.map((r) => `JS heap ${(r.heap / 1024).toFixed(0)} KiB, WebAssembly ${r.wasm / 1048576} MiB`).join('; ')}`);
    for (const r of rounds) assert.equal(r.index, 0);
    for (const r of rounds) assert.ok(r.most <= 3, `${r.most} pictures decoded at once`);
    assert.equal(rounds[2].wasm, rounds[0].wasm, 'WebAssembly memory after the first round');
    assert.equal(rounds[1].wasm, rounds[0].wasm, 'WebAssembly memory after the first round');
    // Flat: a round leaves no more than the round before, within 32 KiB of the engine's own.
    assert.ok(rounds[2].heap <= rounds[1].heap + 32768, `JS heap ${rounds[1].heap} then ${rounds[2].heap}`);
    await session.detach();
    assert.deepEqual(problems, []);
  });
});

describe('<segue-slideshow>: when it draws, and what the library refuses', () => {
  test('nothing is drawn while it is off screen or the page is hidden; it draws again when seen', async () => {
    await inPage(async (h, html) => {
      const show = await h.makeShow(html, { clock: false });
      const canvas = h.canvasOf(show);
      window.drawn = 0;
      const context = canvas.getContext('2d');
      const put = context.putImageData.bind(context);
      context.putImageData = (...args) => { ++window.drawn; put(...args); };
    }, `<segue-slideshow effect="ripple">${img('wide')}${img('tall')}</segue-slideshow>`);
    const drawnOver = (ms) => page.evaluate(async (ms) => {
      window.drawn = 0;
      await new Promise((resolve) => setTimeout(resolve, ms));
      return window.drawn;
    }, ms);
    await inPage(() => document.querySelector('segue-slideshow').next());
    assert.ok(await drawnOver(300) > 5, 'drawn on screen');
    await page.$eval('segue-slideshow', (s) => { s.style.marginTop = '3000px'; });
    await drawnOver(200);  // the observer's word arrives
    assert.equal(await drawnOver(300), 0, 'off screen');
    await page.$eval('segue-slideshow', (s) => { s.style.marginTop = ''; });
    assert.ok(await drawnOver(300) > 5, 'on screen again');
    // A hidden page, as the document says it is.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await drawnOver(50);
    assert.equal(await drawnOver(300), 0, 'page hidden');
    await page.evaluate(() => {
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    assert.ok(await drawnOver(300) > 5, 'page shown again');
    assert.deepEqual(problems, []);
  });

  test('moved elsewhere in the page, it shows the slide it showed', async () => {
    await inPage(async (h, html) => {
      const show = await h.makeShow(html);
      await show.goTo(2);
      h.fake.now += 100000;
      show.redraw();
    }, `<segue-slideshow effect="split">${img('wide')}${img('tall')}${img('strip')}</segue-slideshow>`);
    const shown = await inPage(async (h) => {
      const show = document.querySelector('segue-slideshow');
      document.body.append(show);  // out of #box and in again elsewhere
      await h.until(() => h.canvasOf(show).width > 0);
      await new Promise((resolve) => setTimeout(resolve, 100));
      const seen = [show.index, await h.differenceFrom(show, { to: 2 })];
      document.getElementById('box').append(show);  // for afterEach to take away
      return seen;
    });
    assert.deepEqual(shown, [2, 0]);
    assert.deepEqual(problems, []);
  });

  test('an effect or curve the library refuses: one warning with its reason, and the slide comes in by a cut', async () => {
    warnings.length = 0;
    await inPage((h, html) => h.makeShow(html), `<segue-slideshow effect="no_such_effect" loop>${img('wide')}${img('tall')}` +
      `${img('strip', 'data-effect="clock" data-easing="steps(0)"')}</segue-slideshow>`);
    const cuts = await inPage(async (h) => {
      const show = document.querySelector('segue-slideshow');
      const seen = [];
      for (let i = 0; i < 4; ++i) {
        await show.next();
        seen.push([show.index, await h.differenceFrom(show, { to: show.index })]);
      }
      return seen;
    });
    assert.deepEqual(cuts, [[1, 0], [2, 0], [0, 0], [1, 0]]);
    const ours = warnings.filter((w) => w.startsWith('segue-slideshow:'));
    // The same refusal again (slide 1 once more) warns no more.
    assert.equal(ours.length, 2, ours.join('\n'));
    assert.match(ours[0], /^segue-slideshow: no_such_effect at 320x180 \(easing linear\): no effect has that name.*; the slide is shown without a transition$/);
    assert.match(ours[1], /^segue-slideshow: clock at 320x180 \(easing steps\(0\)\): .*the number of steps must be at least 1; the slide is shown without a transition$/);
    assert.deepEqual(problems, []);
  });
});
