// The package as installed from its tarball, in node: its frames against the native
// library's (native_frames, named by NATIVE_FRAMES), its errors, and memory that grows or
// runs out under a transition.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { loadSegue, SegueError, Status } from 'segue-transitions';

import { EASING_DURATIONS, easedTimesHash, nativeEasings, nativeHashes, nativeTable } from './native.mjs';
import { FROM_SEED, TO_SEED, frameHash, noisePicture } from './pictures.js';

// The module built with SIMD128 where it runs (here), and the plain one.
const segue = await loadSegue();
const variants = { simd128: segue, plain: await loadSegue({ simd: false }) };

function transitionOf(c, from = segue) {
  const transition = from.createTransition(c.effect, {
    width: c.width, height: c.height, bitsPerPixel: c.bits, parameters: c.parameters, easing: c.easing,
  });
  transition.setPictures(noisePicture(transition.byteLength, FROM_SEED), noisePicture(transition.byteLength, TO_SEED));
  return transition;
}

function hashOf(transition, frame) {
  return frameHash(frame, transition.width, transition.height, transition.bitsPerPixel, transition.pitch);
}

function wasmHashes(c, from) {
  const transition = transitionOf(c, from);
  try {
    return c.times.map((t) => hashOf(transition, c.mode === 'alone' ? transition.drawAlone(t) : transition.draw(t)));
  } finally {
    transition.dispose();
  }
}

// Early, middle, late and past-the-end times of each effect, with its defaults and with
// parameters of its own.
const effectCases = [
  { effect: 'flip_black', times: [0, 1, 250, 499, 500, 731, 999, 1000, 1400], parameters: {} },
  { effect: 'flip_white', times: [0, 120, 480, 520, 699, 880], parameters: { duration: 700, distance: 30 } },
  { effect: 'ripple', times: [0, 1, 900, 2000, 2500, 3999, 4000], parameters: {} },
  { effect: 'ripple', times: [0, 1500, 2600, 3900], parameters: { left: 7, top: 5, right: 70, bottom: 40, keep_expanding: 0 } },
  { effect: 'clock', times: [0, 1, 375, 750, 1125, 1499, 1500], parameters: {} },
  { effect: 'clock', times: [0, 60, 61, 300, 301, 599], parameters: { duration: 600 } },
  { effect: 'split', times: [0, 1, 333, 667, 999, 1000], parameters: {} },
  { effect: 'split', times: [0, 200, 450, 800], parameters: { duration: 800, slope: 350 } },
];
// Every other effect of the native table: its defaults, and an odd duration where it has
// one, at early, middle, late and past-the-end times.
const timesOver = (d) => [0, 1, Math.floor(d / 7), Math.floor(d / 3), Math.floor(d / 2), Math.floor(d * 4 / 5), d - 1, d, d + 300];
for (const effect of nativeTable().effects.filter((e) => !effectCases.some((c) => c.effect === e.name))) {
  const duration = effect.parameters.find((p) => p.name === 'duration');
  effectCases.push({ effect: effect.name, times: timesOver(duration?.default ?? 1000), parameters: {} });
  if (duration !== undefined) effectCases.push({ effect: effect.name, times: timesOver(777), parameters: { duration: 777 } });
}
const sizes = [[97, 61], [160, 120]];
const cases = [];
for (const c of effectCases) {
  for (const bits of [32, 16]) {
    for (const [width, height] of sizes) {
      for (const mode of ['order', 'alone']) cases.push({ ...c, bits, width, height, mode });
    }
  }
}
// The flip's SIMD128 form draws a register of columns at a time (four 32-bit pixels, eight
// 16-bit ones) and leaves what remains of a run to the plain steps: narrow pictures and odd
// widths leave every remainder, odd heights put the centre row off the middle, and a
// picture wider than a strip of 2048 columns ends in a short one. Times on both halves of
// the turn and about edge-on; the nearest eye squeezes the far edge hardest.
const flipTimes = [1, 120, 333, 499, 500, 501, 731, 999];
for (const [width, height] of [[7, 5], [9, 4], [33, 17], [2051, 9]]) {
  for (const bits of [32, 16]) {
    cases.push({ effect: 'flip_black', times: flipTimes, parameters: {}, bits, width, height, mode: 'alone' });
    cases.push({ effect: 'flip_white', times: flipTimes, parameters: { distance: 1 }, bits, width, height, mode: 'alone' });
  }
}
// Every effect on the narrow and odd pictures that leave its rows' vector remainders.
for (const { name } of nativeTable().effects) {
  for (const [width, height] of [[1, 1], [7, 5], [33, 17], [2051, 3]]) {
    for (const bits of [32, 16]) cases.push({ effect: name, times: [1, 333, 501, 999], parameters: {}, bits, width, height, mode: 'alone' });
  }
}

// The ripple's SIMD128 form draws a register of pixels at a time on each side of the centre
// (four 32-bit, eight 16-bit) and leaves what remains of a side to the plain steps: odd
// widths leave remainders on both sides, and the narrowest picture leaves its 16-bit rows
// to them whole. Waves
// as tall as these push samples past every edge of the picture, where they are clamped
// (16-bit rows' last pixels among them), and a rectangle reaching off the picture puts the
// centre beyond its bottom edge, so that every row is drawn as one above the centre.
const rippleTimes = [700, 1600, 2000, 2900, 3700];

// Timing curves: the frames at eased times, as the native library draws them.
const easedTimes = [0, 1, 150, 333, 480, 700, 999, 1000, 1300];
const chosenCurves = [['clock', 'ease-in-out'], ['split', 'steps(4, jump-start)'],
  ['flip_black', 'cubic-bezier(0.5, 0.8, 0.5, 0.2)'], ['ripple', 'ease-out']];
for (const { name } of nativeTable().effects) {
  if (!chosenCurves.some(([effect]) => effect === name)) chosenCurves.push([name, 'ease-in-out']);
}
for (const [effect, easing] of chosenCurves) {
  const times = effect === 'ripple' ? easedTimes.map((t) => t * 4) : easedTimes;
  for (const mode of ['order', 'alone']) {
    cases.push({ effect, times, parameters: {}, easing, bits: 32, width: 97, height: 61, mode });
  }
}
const ripplePictures = [
  [643, 241, {}],
  [643, 241, { left: 300, top: 100, right: 900, bottom: 400 }],
  [642, 9, {}],
  [13, 9, {}],
];
for (const [width, height, parameters] of ripplePictures) {
  for (const bits of [32, 16]) {
    cases.push({ effect: 'ripple', times: rippleTimes, parameters, bits, width, height, mode: 'alone' });
  }
}

describe('frames equal the native library\'s, byte for byte', () => {
  const expected = nativeHashes(cases);

  test('the native side drew every case', () => {
    assert.equal(expected.length, cases.length);
    for (const hashes of expected) assert.ok(!hashes.includes('error'), hashes.join(' '));
  });

  test('the default module is the one built with SIMD128 where it runs', () => {
    assert.equal(segue.simd, true);
    assert.equal(variants.plain.simd, false);
  });

  for (const [variant, module] of Object.entries(variants)) {
    cases.forEach((c, i) => {
      const name = `${variant}: ${c.effect} ${JSON.stringify(c.parameters)} ${c.width}x${c.height}@${c.bits} ${c.mode}` +
        (c.easing === undefined ? '' : ` ${c.easing}`);
      test(name, () => assert.deepEqual(wasmHashes(c, module), expected[i]));
    });
  }

  test('the frame on its own at 32 bits is opaque RGBA: every alpha byte 255', () => {
    const transition = transitionOf({ effect: 'ripple', width: 31, height: 17, bits: 32, parameters: {} });
    const frame = transition.drawAlone(1234, { data: new Uint8ClampedArray(transition.byteLength) }).data;
    transition.dispose();
    for (let i = 3; i < frame.length; i += 4) assert.equal(frame[i], 255);
  });
});

describe('memory', () => {
  test('memory growth in the middle of a transition leaves its frames as they were', () => {
    const c = { effect: 'clock', width: 97, height: 61, bits: 32, mode: 'order', times: [0, 300, 700, 1100, 1499], parameters: {} };
    const [expected] = nativeHashes([c]);
    const transition = transitionOf(c);
    const got = c.times.slice(0, 2).map((t) => hashOf(transition, transition.draw(t)));
    const before = segue.module.HEAPU8.buffer.byteLength;
    const big = segue.createTransition('split', { width: 4000, height: 3000 });  // three 48 MB pictures
    assert.ok(segue.module.HEAPU8.buffer.byteLength > before, 'the memory grew');
    got.push(...c.times.slice(2).map((t) => hashOf(transition, transition.draw(t))));
    big.dispose();
    transition.dispose();
    assert.deepEqual(got, expected);
  });

  test('no memory left: the library says out of memory, and all is well once memory is freed', () => {
    const m = segue.module;
    const params = m._malloc(64);
    const format = m._malloc(16);
    const out = m._malloc(4);
    assert.equal(m._segue_params_default(2, 640, 480, params), 0);
    m.HEAPU32.set([640, 480, 32, 2560], format >>> 2);
    // Takes every block malloc still gives, the largest first.
    const taken = [];
    for (let size = 256 * 1024 * 1024; size >= 8; size = Math.floor(size / 2)) {
      for (let block = m._malloc(size); block !== 0; block = m._malloc(size)) taken.push(block);
    }
    const status = m._segue_transition_create(params, format, out);
    assert.throws(() => segue.createTransition('clock', { width: 64, height: 48 }),
      (error) => error instanceof SegueError && error.status === 10 && error.message === 'out of memory');
    for (const block of taken) m._free(block);
    assert.equal(status, 10);
    assert.equal(m.UTF8ToString(m._segue_status_message(status)), 'out of memory');
    assert.equal(m._segue_transition_create(params, format, out), 0);
    m._segue_transition_destroy(m.HEAPU32[out >>> 2]);
    for (const block of [params, format, out]) m._free(block);
    const transition = segue.createTransition('ripple', { width: 64, height: 48 });
    transition.setPictures(new Uint8Array(transition.byteLength), new Uint8Array(transition.byteLength));
    transition.drawAlone(2000);
    transition.dispose();
  });
});

describe('errors arrive as exceptions with the library\'s message', () => {
  const refusals = [
    ['an unknown effect', () => segue.createTransition('fade', { width: 8, height: 8 }), 2, 'no effect has that name or number'],
    ['an unknown parameter', () => segue.createTransition('clock', { width: 8, height: 8, parameters: { slope: 5 } }), 3,
      'the effect has no parameter of that name'],
    ['a parameter out of range', () => segue.createTransition('split', { width: 8, height: 8, parameters: { slope: 1 } }), 4,
      'the parameter\'s value is outside its valid range'],
    ['24 bits a pixel', () => segue.createTransition('clock', { width: 8, height: 8, bitsPerPixel: 24 }), 5,
      'bits per pixel must be 16 or 32'],
    ['more rows than the clock draws', () => segue.createTransition('clock', { width: 1, height: 20000 }), 7,
      'the picture has more rows than this effect can draw'],
    ['a frame earlier than the last', () => {
      const t = segue.createTransition('clock', { width: 8, height: 8 });
      try { t.draw(500); t.draw(499); } finally { t.dispose(); }
    }, 9, 'frames must be drawn in increasing time'],
    ['a parameter past 64 bits, which would wrap to one inside its range',
      () => segue.createTransition('ripple', { width: 8, height: 8, parameters: { bottom: -(2 ** 64) } }), 4,
      'the parameter\'s value is outside its valid range'],
    ['pictures of 4 GiB, which a 32-bit malloc would take as a small block',
      () => segue.createTransition('ripple', { width: 65536, height: 65537 }), 10, 'out of memory'],
    ['an effect whose name holds a NUL', () => segue.createTransition('clock\0x', { width: 8, height: 8 }), 2,
      'no effect has that name or number'],
    ['a parameter whose name holds a NUL',
      () => segue.createTransition('clock', { width: 8, height: 8, parameters: { 'duration\0': 600 } }), 3,
      'the effect has no parameter of that name'],
    ['a curve that holds a NUL', () => segue.createTransition('clock', { width: 8, height: 8, easing: 'ease\0x' }), 14,
      'not a timing curve that is taken: a CSS easing function that never goes back in time: text after the timing curve'],
    ['an in-order frame after the finish', () => {
      const t = segue.createTransition('split', { width: 8, height: 8 });
      try { t.finish(); t.draw(10); } finally { t.dispose(); }
    }, 11, 'the transition is finished: no in-order frame after the finish'],
  ];
  for (const [name, action, status, message] of refusals) {
    test(name, () => assert.throws(action, (error) =>
      error instanceof SegueError && error.status === status && error.message === message));
  }

  const misuse = [
    ['a picture too small', () => {
      const t = segue.createTransition('clock', { width: 8, height: 8 });
      try { t.setPictures(new Uint8Array(255), new Uint8Array(256)); } finally { t.dispose(); }
    }, RangeError],
    ['a size that is no whole number', () => segue.createTransition('clock', { width: 8.5, height: 8 }), RangeError],
    ['bits a pixel below 0', () => segue.createTransition('clock', { width: 8, height: 8, bitsPerPixel: -1 }), RangeError],
    ['bits a pixel past 32 bits', () => segue.createTransition('clock', { width: 8, height: 8, bitsPerPixel: 2 ** 32 + 32 }),
      RangeError],
    ['a negative time', () => {
      const t = segue.createTransition('clock', { width: 8, height: 8 });
      try { t.drawAlone(-1); } finally { t.dispose(); }
    }, RangeError],
    ['a disposed transition', () => {
      const t = segue.createTransition('clock', { width: 8, height: 8 });
      t.dispose();
      t.drawAlone(0);
    }, Error],
  ];
  for (const [name, action, kind] of misuse) test(name, () => assert.throws(action, kind));

  test('a frame with too few bytes to go into is refused before it is drawn', () => {
    const t = segue.createTransition('clock', { width: 8, height: 8 });
    try {
      assert.throws(() => t.draw(500, new Uint8Array(255)), RangeError);
      t.draw(400);
    } finally {
      t.dispose();
    }
  });

  test('a refused frame after a success still leaves the transition usable', () => {
    const t = segue.createTransition('clock', { width: 8, height: 8 });
    t.draw(100);
    assert.throws(() => t.draw(50), SegueError);
    t.draw(150);
    t.dispose();
  });
});

describe('the effects as data', () => {
  test('the library\'s table, with defaults for a size', () => {
    assert.deepEqual(segue.effects.map((e) => e.name), nativeTable().effects.map((e) => e.name));
    const split = segue.effects.find((e) => e.name === 'split');
    assert.deepEqual(split.parameters.map((p) => [p.name, p.unit, p.default, p.min, p.max]),
      [['duration', 'ms', 1000, 1, 2147483647], ['slope', '%', 100, 5, 2000]]);
    assert.deepEqual(segue.parameters('ripple', 320, 200, { top: 9 }),
      { left: 0, top: 9, right: 320, bottom: 200, keep_expanding: 1 });
    assert.equal(segue.version, '0.7.0');
  });
});

describe('the effects, parameters and statuses are the native library\'s', () => {
  const native = nativeTable();

  test('every effect and parameter, with every fact of each, as the native table has them', () => {
    assert.ok(native.effects.length >= 5 && native.effects.every((e) => e.parameters.length > 0));
    for (const module of Object.values(variants)) assert.deepStrictEqual(module.effects, native.effects);
    assert.ok(Object.isFrozen(segue.effects[2].parameters[0].editor));
  });

  test('Status: every status by its name in segue.h less SEGUE_, numbered and worded as the library has it', () => {
    const names = ['OK', 'ERROR_NULL_ARGUMENT', 'ERROR_UNKNOWN_EFFECT', 'ERROR_UNKNOWN_PARAMETER',
      'ERROR_PARAMETER_RANGE', 'ERROR_BITS_PER_PIXEL', 'ERROR_PITCH', 'ERROR_SIZE', 'ERROR_BUFFERS',
      'ERROR_TIME_ORDER', 'ERROR_OUT_OF_MEMORY', 'ERROR_FINISHED', 'ERROR_THREADS', 'ERROR_NOT_PACKABLE',
      'ERROR_EASING'];
    assert.deepStrictEqual(Object.entries(Status), names.map((name, number) => [name, number]));
    assert.ok(Object.isFrozen(Status));
    assert.equal(segue.Status, Status);
    assert.equal(variants.plain.Status, Status);
    assert.deepStrictEqual(
      Object.entries(Status).map(([name, status]) => ({ status, name: `SEGUE_${name}`, message: segue.statusMessage(status) })),
      native.statuses);
  });

  test('the declarations\' StatusTable names the module\'s statuses', () => {
    const declarations = readFileSync(new URL('./dist/library.d.ts', import.meta.resolve('segue-transitions')), 'utf8');
    const table = declarations.match(/export interface StatusTable \{([^}]*)\}/);
    assert.ok(table, declarations);
    assert.deepStrictEqual([...table[1].matchAll(/readonly (\w+): number;/g)].map((member) => member[1]),
      Object.keys(Status));
  });

  test('the module exports every function of segue.h', () => {
    const functions = ['version', 'status_message', 'status_count', 'status_name', 'effect_count', 'effect_describe', 'effect_find',
      'effect_parameter_details', 'effect_packing', 'params_default', 'params_from_packed', 'params_set',
      'params_get', 'params_set_position', 'params_to_packed', 'params_packing_refusal', 'params_default_packed',
      'params_duration', 'transition_create', 'transition_destroy', 'transition_set_threads',
      'transition_duration_ms', 'transition_draw', 'transition_finish', 'transition_draw_alone',
      'easing_count', 'easing_name', 'easing_time', 'easing_problem', 'transition_set_easing', 'transition_easing'];
    for (const name of functions) assert.equal(typeof segue.module[`_segue_${name}`], 'function', name);
  });

  // Each parameter's value as segue_params hold it, read back by name.
  const parameterCases = [
    ['flip_black', 97, 61, {}, { duration: 1000, distance: 100 }],
    ['flip_white', 160, 120, { duration: 700, distance: 30 }, { duration: 700, distance: 30 }],
    ['flip_white', 1, 1, { distance: 10000, duration: 2147483647 }, { duration: 2147483647, distance: 10000 }],
    ['ripple', 320, 200, { top: 9 }, { left: 0, top: 9, right: 320, bottom: 200, keep_expanding: 1 }],
    ['ripple', 5000, 3000, { left: 7, bottom: 2147483647, keep_expanding: false },
      { left: 7, top: 0, right: 5000, bottom: 2147483647, keep_expanding: 0 }],
    ['ripple', 4294967295, 0, {}, { left: 0, top: 0, right: 4294967295, bottom: 0, keep_expanding: 1 }],
    [2, 13, 9, { right: 1, top: 8n }, { left: 0, top: 8, right: 1, bottom: 9, keep_expanding: 1 }],
    ['clock', 8, 8, {}, { duration: 1500 }],
    ['clock', 640, 480, { duration: 1 }, { duration: 1 }],
    ['split', 97, 61, {}, { duration: 1000, slope: 100 }],
    ['split', 97, 61, { slope: 2000, duration: 800 }, { duration: 800, slope: 2000 }],
    [4, 0, 0, { slope: 5 }, { duration: 1000, slope: 5 }],
  ];
  for (const [effect, width, height, given, expected] of parameterCases) {
    test(`parameters(${effect}, ${width}x${height}, ${JSON.stringify(given, (_, v) => (typeof v === 'bigint' ? Number(v) : v))})`,
      () => {
        for (const module of Object.values(variants)) {
          assert.deepStrictEqual(module.parameters(effect, width, height, given), expected);
        }
      });
  }

  // param1 and param2 as the plug-ins take them, and what they cannot carry.
  const packedCases = [
    ['flip_black', 97, 61, {}, { param1: 1000, param2: 100 }],
    ['flip_white', 97, 61, { duration: 700, distance: 30 }, { param1: 700, param2: 30 }],
    ['ripple', 640, 480, {}, { param1: 0, param2: 1640480 }],
    ['ripple', 640, 480, { left: 7, top: 5, right: 70, bottom: 40, keep_expanding: 0 }, { param1: 7005, param2: 70040 }],
    ['ripple', 999, 999, { left: 4294966, top: 295 }, { param1: 4294966295, param2: 1999999 }],
    ['clock', 8, 8, { duration: 600 }, { param1: 600, param2: 0 }],
    ['split', 8, 8, { duration: 800, slope: 350 }, { param1: 800, param2: 350 }],
    ['ripple', 1920, 1080, {}, 'right'],
    ['ripple', 640, 1000, {}, 'bottom'],
    ['ripple', 640, 480, { top: 1000 }, 'top'],
    ['ripple', 640, 480, { left: 4294967, top: 296 }, 'left'],
    ['ripple', 640, 480, { right: 0, bottom: 0 }, 'keep_expanding'],
  ];
  for (const [effect, width, height, given, expected] of packedCases) {
    test(`packedParams(${effect}, ${width}x${height}, ${JSON.stringify(given)})`, () => {
      if (typeof expected === 'object') {
        assert.deepStrictEqual(segue.packedParams(effect, width, height, given), expected);
        return;
      }
      assert.throws(() => segue.packedParams(effect, width, height, given), (error) =>
        error instanceof SegueError && error.status === Status.ERROR_NOT_PACKABLE &&
        error.operation === 'segue_params_to_packed' &&
        error.message.startsWith(`${segue.statusMessage(Status.ERROR_NOT_PACKABLE)}: ${expected}: `));
    });
  }
});

describe('timing curves', () => {
  const native = nativeTable();
  const curves = [...native.easings, 'cubic-bezier(0.1, 0.7, 1, 0.1)', 'cubic-bezier(0, 0, 1, 1)',
    'cubic-bezier(1, 0, 0, 1)', 'cubic-bezier(0.5, 0.8, 0.5, 0.2)', 'cubic-bezier(0.68, 0, 0.265, 1)',
    'cubic-bezier(0.3, 1.2, 0.7, 0.5)',
    'steps(1)', 'steps(4)', 'steps(3, jump-start)', 'steps(5, jump-none)', 'steps(2, jump-both)',
    'steps(6, start)', 'steps(7, end)', 'STEPS(2, Jump-End)'];

  test('the named curves are the native library\'s, linear first', () => {
    assert.equal(native.easings[0], 'linear');
    assert.ok(native.easings.includes('ease-in-out') && native.easings.includes('step-end'));
    for (const module of Object.values(variants)) {
      assert.deepStrictEqual(module.easings, native.easings);
      assert.ok(Object.isFrozen(module.easings));
    }
  });

  test('every curve eases to the native library\'s milliseconds at every time, in both modules', () => {
    const expected = nativeEasings(curves);
    assert.equal(expected.length, curves.length);
    for (const [variant, module] of Object.entries(variants)) {
      curves.forEach((curve, i) => {
        const got = EASING_DURATIONS.map((duration) =>
          easedTimesHash((t) => module.easingTime(curve, duration, t), duration));
        assert.deepEqual(got, expected[i], `${variant}: ${curve}`);
      });
    }
  });

  test('easingTime: linear is the time itself, late times included; a curve keeps its ends', () => {
    for (const t of [0, 1, 499, 1000, 1001, 123456]) {
      assert.equal(segue.easingTime('linear', 1000, t), t);
      assert.equal(segue.easingTime(null, 1000, t), t);
    }
    for (const curve of ['ease', 'ease-in', 'cubic-bezier(0.5, 0.8, 0.5, 0.2)', 'steps(3, jump-none)']) {
      assert.equal(segue.easingTime(curve, 1000, 0), 0, curve);
      assert.equal(segue.easingTime(curve, 1000, 1000), 1000, curve);
      assert.equal(segue.easingTime(curve, 1000, 5000), 1000, curve);
    }
    assert.equal(segue.easingTime('step-start', 1000, 1), 1000);
    assert.equal(segue.easingTime('step-end', 1000, 999), 0);
    assert.equal(segue.easingTime('ease', 0, 500), 0);
  });

  // With a curve e, the frame at t is the linear transition's frame at e(t): on its own at
  // any time, and in order at increasing times.
  const sameFrames = [
    ['clock', 'ease-in'], ['clock', 'steps(5, jump-both)'], ['split', 'cubic-bezier(0.5, 0.8, 0.5, 0.2)'],
    ['split', 'steps(3, jump-start)'], ['flip_white', 'ease-in-out'], ['ripple', 'cubic-bezier(0.1, 0.7, 1, 0.1)'],
  ];
  for (const [effect, easing] of sameFrames) {
    test(`${effect} with ${easing}: the linear transition's frames at the eased times`, () => {
      const c = { effect, width: 41, height: 29, bits: 32, parameters: {} };
      const curved = transitionOf({ ...c, easing });
      const linear = transitionOf(c);
      const alone = transitionOf(c);
      try {
        assert.equal(curved.easing, easing);
        assert.equal(linear.easing, 'linear');
        const d = curved.durationMs;
        const times = [0, 1, 2, 3, 5, 8].concat(Array.from({ length: 23 }, (_, i) => Math.round((i + 1) * d / 24)),
          [d - 2, d - 1, d, d + 50]);
        const eased = times.map((t) => segue.easingTime(easing, d, t));
        for (let i = 1; i < eased.length; ++i) assert.ok(eased[i] >= eased[i - 1], 'e never decreases');
        assert.ok(new Set(eased).size > 2 && eased.some((e, i) => e !== times[i]), 'the curve moves the times');
        times.forEach((t, i) => {
          assert.equal(hashOf(curved, curved.draw(t)), hashOf(linear, linear.draw(eased[i])), `in order at ${t} ms`);
        });
        for (const i of [7, 30, 2, 19, 0, 32, 12, 31]) {
          const t = times[i];
          assert.equal(hashOf(curved, curved.drawAlone(t)), hashOf(alone, alone.drawAlone(eased[i])), `on its own at ${t} ms`);
        }
      } finally {
        for (const transition of [curved, linear, alone]) transition.dispose();
      }
    });
  }

  test('the curve read back in the library\'s spelling; setEasing(null) is linear again', () => {
    const t = segue.createTransition('clock', { width: 8, height: 8, easing: 'EASE-in' });
    try {
      assert.equal(t.easing, 'ease-in');
      for (const [given, spelt] of [['cubic-bezier(0.1,0.7,1,0.1)', 'cubic-bezier(0.1, 0.7, 1, 0.1)'],
        ['steps(4, jump-start)', 'steps(4, jump-start)'], ['linear', 'linear']]) {
        t.setEasing(given);
        assert.equal(t.easing, spelt);
      }
      t.setEasing('step-end');
      t.setEasing(null);
      assert.equal(t.easing, 'linear');
    } finally {
      t.dispose();
    }
  });

  test('a curve that moves the next in-order frame before the last is refused as out of order', () => {
    const t = segue.createTransition('split', { width: 8, height: 8 });
    try {
      t.draw(500);
      t.setEasing('ease-in');  // e(600) is well before 500
      assert.throws(() => t.draw(600), (error) => error instanceof SegueError && error.status === Status.ERROR_TIME_ORDER);
      t.draw(900);
    } finally {
      t.dispose();
    }
  });

  const refused = ['cubic-bezier(1.2,0,0,1)', 'steps(0)', 'ease-sideways', 'cubic-bezier(0.5, -0.1, 0.5, 1)',
    'cubic-bezier(0.5, 1, 0.5, 1.2)', 'cubic-bezier(0.5, 2, 0.5, 0)', 'cubic-bezier(0.5, 1.5, 0.5, 1)',
    'steps(1, jump-none)', 'steps(2.5)', ''];
  for (const curve of refused) {
    test(`${JSON.stringify(curve)} is refused with the library's reason, and the curve stays as it was`, () => {
      for (const module of Object.values(variants)) {
        const problem = module.easingProblem(curve);
        assert.equal(typeof problem, 'string');
        assert.ok(problem.length > 0);
        const message = `${module.statusMessage(Status.ERROR_EASING)}: ${problem}`;
        const refusal = (operation) => (error) => error instanceof SegueError && error.status === Status.ERROR_EASING &&
          error.message === message && error.operation === operation;
        assert.throws(() => module.createTransition('clock', { width: 8, height: 8, easing: curve }),
          refusal('segue_transition_set_easing'));
        const t = module.createTransition('clock', { width: 8, height: 8, easing: 'ease-out' });
        try {
          assert.throws(() => t.setEasing(curve), refusal('segue_transition_set_easing'));
          assert.equal(t.easing, 'ease-out');
        } finally {
          t.dispose();
        }
        assert.throws(() => module.easingTime(curve, 1000, 500), refusal('segue_easing_time'));
      }
    });
  }

  test('a curve taken has no problem; a curve must be text', () => {
    for (const curve of [...segue.easings, 'cubic-bezier(0.5, 0.8, 0.5, 0.2)', 'steps(2, jump-none)', null]) {
      assert.equal(segue.easingProblem(curve), null, String(curve));
    }
    const t = segue.createTransition('clock', { width: 8, height: 8 });
    try {
      assert.throws(() => t.setEasing(3), TypeError);
    } finally {
      t.dispose();
    }
  });
});

describe('segue-transitions/slideshow in node', () => {
  test('imports by its export name, defining nothing where there are no custom elements', async () => {
    const slideshow = await import('segue-transitions/slideshow');
    assert.deepEqual(Object.keys(slideshow).sort(), ['SegueSlideshow', 'canvasSize', 'fitPicture', 'slideshowSegue']);
    assert.equal(typeof globalThis.customElements, 'undefined');
  });

  test('the canvas is the element\'s size times the pixel ratio up to 2, then at most 4096 a side, as a whole', async () => {
    const { canvasSize } = await import('segue-transitions/slideshow');
    const cases = [
      // [CSS width, CSS height, device pixel ratio, canvas width, canvas height]
      [320, 180, 1, 320, 180],
      [320, 180, 1.5, 480, 270],
      [320, 180, 2, 640, 360],
      [320, 180, 3, 640, 360],
      [100.4, 50.6, 1, 100, 51],
      [3000, 1000, 2, 4096, 1365],
      [1000, 5000, 1, 819, 4096],
      [0, 0, 1, 0, 0],
    ];
    for (const [cssWidth, cssHeight, ratio, width, height] of cases) {
      assert.deepEqual(canvasSize(cssWidth, cssHeight, ratio), { width, height }, `${cssWidth}x${cssHeight} at ${ratio}`);
    }
  });
});
