// Random calls through everything the package exports, from the library's own table: its
// effects by name and number, sizes, bits a pixel, parameters, timing curves, times, and
// pictures in typed arrays of every kind and of wrong lengths. A call the library takes
// draws the native library's frames; one it refuses throws a SegueError with the native
// library's status; a value JavaScript cannot hand over throws TypeError or RangeError;
// nothing else is ever thrown, and the module's heap is as it was after each call.
//
// A fixed seed and a bounded number of runs (PROPERTY_SEED, PROPERTY_RUNS change them).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import fc from 'fast-check';
import { loadSegue, SegueError, simdSupported, Status } from 'segue-transitions';

import { EASING_DURATIONS, easedTimesHash, nativeEasings, nativeHashes } from './native.mjs';
import { FROM_SEED, TO_SEED, frameHash, noisePicture } from './pictures.js';

const SEED = Number(process.env.PROPERTY_SEED ?? 20270104);
const RUNS = Number(process.env.PROPERTY_RUNS ?? 1000);
const settings = (runs = RUNS) => ({ seed: SEED, numRuns: runs, includeErrorInReport: true });

const variants = { simd128: await loadSegue(), plain: await loadSegue({ simd: false }) };
const segue = variants.simd128;
const { effects, easings } = segue;

// ---- The heap stays as it was --------------------------------------------------------

// Runs body, then holds the module's heap to what it was: the same bytes in use, and a
// block taken before left as it was written.
function steadily(module, body) {
  const m = module.module;
  const guard = m._malloc(64);
  for (let i = 0; i < 64; ++i) m.HEAPU8[guard + i] = (i * 37 + 11) & 0xff;
  const inUse = m._segue_web_heap_in_use();
  try {
    return body();
  } finally {
    assert.equal(m._segue_web_heap_in_use(), inUse, 'the heap in use after the call');
    for (let i = 0; i < 64; ++i) assert.equal(m.HEAPU8[guard + i], (i * 37 + 11) & 0xff, 'a block of the heap');
    m._free(guard);
  }
}

// The outcome of a call: its result, or what it threw, which must be one of the kinds the
// package throws.
function outcome(call) {
  try {
    return { value: call() };
  } catch (error) {
    if (error instanceof SegueError) {
      assert.ok(Number.isInteger(error.status) && error.status !== Status.OK, `a SegueError's status: ${error.status}`);
      assert.equal(typeof error.message, 'string');
      assert.ok(error.message.startsWith(segue.statusMessage(error.status)), error.message);
      return { status: error.status, error };
    }
    if (error instanceof TypeError || error instanceof RangeError) return { misuse: error.constructor, error };
    throw error;
  }
}

// ---- Arbitraries ---------------------------------------------------------------------

// Text without spaces or '=' (native_frames' separators): names of nothing in the table.
const word = fc.string({ minLength: 1, maxLength: 10, unit: 'grapheme' }).filter((text) => /^[^\s=\0]+$/u.test(text));

// An effect: a name or number of the table, or a name or number of none.
const effectArb = fc.oneof(
  { weight: 6, arbitrary: fc.constantFrom(...effects.map((e) => e.name)) },
  { weight: 2, arbitrary: fc.integer({ min: 0, max: effects.length - 1 }) },
  { weight: 1, arbitrary: fc.oneof(fc.integer({ min: -3, max: effects.length + 3 }), fc.double({ noNaN: true })) },
  { weight: 1, arbitrary: fc.oneof(word, fc.constantFrom(...effects.map((e) => e.name.toUpperCase()))) },
);

// The effect's table entry for a name or number of the table, else undefined.
function entryOf(effect) {
  return typeof effect === 'number' ? (Number.isInteger(effect) ? effects[effect] : undefined)
    : effects.find((e) => e.name === effect);
}

// Sizes up to 48 a side; tall ones past some effects' rows; wide ones; none at all.
const sizeArb = fc.oneof(
  { weight: 8, arbitrary: fc.tuple(fc.integer({ min: 0, max: 48 }), fc.integer({ min: 0, max: 48 })) },
  { weight: 1, arbitrary: fc.tuple(fc.integer({ min: 1, max: 2 }), fc.integer({ min: 8000, max: 20000 })) },
  { weight: 1, arbitrary: fc.tuple(fc.integer({ min: 2000, max: 5000 }), fc.integer({ min: 1, max: 2 })) },
);

const bitsArb = fc.oneof({ weight: 8, arbitrary: fc.constantFrom(32, 16) },
  { weight: 1, arbitrary: fc.integer({ min: 0, max: 64 }) });

const INT64 = 2n ** 63n;

// A value for a parameter of [min, max]: about its ends, inside, as a flag, as a BigInt,
// and past 64 bits.
function valueArb({ min, max }) {
  return fc.oneof(
    fc.integer({ min: Math.max(min - 2, -(2 ** 53)), max: Math.min(min + 40, max + 2) }),
    fc.integer({ min: Math.max(max - 40, min - 2), max: Math.min(max + 2, 2 ** 53) }),
    fc.boolean(),
    fc.bigInt({ min: BigInt(min) - 3n, max: BigInt(max) + 3n }),
    fc.bigInt({ min: -(INT64 * 4n), max: INT64 * 4n }),
    fc.constantFrom(2 ** 63, -(2 ** 64), 1e300),
  );
}

// Named parameters for the effect: some of its own, with values about their ranges, and
// now and then a name it lacks.
function parametersArb(entry) {
  const own = (entry?.parameters ?? []).map((p) => fc.tuple(fc.constant(p.name), valueArb(p)));
  return fc.tuple(fc.subarray(own.length === 0 ? [] : own), fc.option(fc.tuple(word, fc.integer()), { freq: 8 }))
    .chain(([chosen, stranger]) => (chosen.length === 0 && stranger === null ? fc.constant([])
      : fc.tuple(...chosen, ...(stranger === null ? [] : [fc.constant(stranger)]))))
    .map((pairs) => Object.fromEntries(pairs));
}

// Timing curves, written without spaces: the named ones, cubic Béziers and steps of every
// kind, and text that is none.
const coordinate = fc.integer({ min: -5, max: 15 }).map((tenths) => tenths / 10);
const curveArb = fc.oneof(
  { weight: 4, arbitrary: fc.constantFrom(...easings) },
  { weight: 3, arbitrary: fc.tuple(coordinate, coordinate, coordinate, coordinate)
    .map((p) => `cubic-bezier(${p.join(',')})`) },
  { weight: 2, arbitrary: fc.tuple(fc.integer({ min: -1, max: 6 }), fc.option(fc.constantFrom('jump-start', 'jump-end',
    'jump-none', 'jump-both', 'start', 'end', 'middle')))
    .map(([n, jump]) => `steps(${n}${jump === null ? '' : `,${jump}`})`) },
  { weight: 1, arbitrary: word },
);

// Times: through a transition and past it, fractions of a millisecond, past 32 bits.
const timeArb = fc.oneof(
  { weight: 8, arbitrary: fc.integer({ min: 0, max: 5000 }) },
  { weight: 1, arbitrary: fc.double({ min: 0, max: 5000, noNaN: true }) },
  { weight: 1, arbitrary: fc.constantFrom(0xffffffff, 2 ** 32 + 5, 1e12) },
);

// The time that the library is handed for a time in ms, as the package documents it.
const libraryTime = (t) => Math.min(Math.floor(t), 0xffffffff);

// ---- Pictures in every kind of holder ------------------------------------------------

const HOLDERS = {
  Uint8Array: 1, Uint8ClampedArray: 1, Int8Array: 1, Uint16Array: 2, Int32Array: 4, Uint32Array: 4, Float64Array: 8,
  BigUint64Array: 8, DataView: 1, ArrayBuffer: 1, ImageData: 1,
};
const FILLER = 0xab;

// How a picture of n bytes is held: the kind of holder, bytes more (or fewer) than n, and
// the elements before it in its buffer.
const holderArb = (shortBy) => fc.record({
  kind: fc.constantFrom(...Object.keys(HOLDERS)),
  extra: shortBy ? fc.integer({ min: -shortBy, max: 9 }) : fc.nat(9),
  offset: fc.nat(3),
});

// A holder of `bytes` (then FILLER bytes): `byteCount` is the number of bytes it shows.
function makeHolder({ kind, extra, offset }, bytes) {
  const size = HOLDERS[kind];
  const elements = Math.max(Math.ceil((bytes.length + extra) / size), 0);
  const start = kind === 'ArrayBuffer' ? 0 : offset * size;
  const buffer = new ArrayBuffer(start + elements * size);
  const view = new Uint8Array(buffer, start);
  view.fill(FILLER);
  view.set(bytes.subarray(0, view.length));
  const holder = kind === 'ArrayBuffer' ? buffer
    : kind === 'DataView' ? new DataView(buffer, start)
      : kind === 'ImageData' ? { data: new Uint8ClampedArray(buffer, start), width: 0, height: 0 }
        : new globalThis[kind](buffer, start, elements);
  return { holder, view, byteCount: view.length };
}

// n bytes of FILLER, for a frame to be drawn over.
const blank = (n) => new Uint8Array(n).fill(FILLER);

function hashOfFrame(transition, bytes) {
  return frameHash(bytes, transition.width, transition.height, transition.bitsPerPixel, transition.pitch);
}

// Checks a frame drawn into `out` (or made, when out was left out): the bytes shown are
// the frame, opaque at 32 bits, and bytes past it are as they were. Its hash.
function frameIn(transition, result, out) {
  let bytes;
  if (out === undefined) {
    assert.ok(result instanceof Uint8ClampedArray && result.length === transition.byteLength);
    bytes = result;
  } else {
    assert.equal(result, out.holder, 'the frame is drawn into out');
    bytes = out.view;
    assert.ok(bytes.subarray(transition.byteLength).every((b) => b === FILLER), 'bytes past the frame');
  }
  if (transition.bitsPerPixel === 32) {
    for (let i = 3; i < transition.byteLength; i += 4) assert.equal(bytes[i], 255, 'alpha');
  }
  return hashOfFrame(transition, bytes);
}

// ---- The frames ----------------------------------------------------------------------

// A random case: an effect, its size, bits, parameters and curve; frames in order (then the
// finish, now and then) or on their own at random times, into random holders.
const caseArb = effectArb.chain((effect) => fc.record({
  variant: fc.constantFrom(...Object.keys(variants)),
  effect: fc.constant(effect),
  size: sizeArb,
  bits: bitsArb,
  parameters: parametersArb(entryOf(effect)),
  easing: fc.option(curveArb, { nil: undefined, freq: 3 }),
  mode: fc.constantFrom('order', 'alone'),
  times: fc.array(timeArb, { minLength: 1, maxLength: 5 }),
  finish: fc.boolean(),
  from: holderArb(0),
  to: holderArb(0),
  outs: fc.array(fc.option(holderArb(0), { nil: undefined }), { minLength: 5, maxLength: 5 }),
}));

// The case as native_frames reads it: an effect of no name for a number of none.
function nativeCase(c) {
  const entry = entryOf(c.effect);
  const parameters = Object.fromEntries(Object.entries(c.parameters).map(([name, value]) =>
    [name, typeof value === 'boolean' ? Number(value) : BigInt(value)]));
  return {
    effect: entry === undefined ? (typeof c.effect === 'number' ? '?' : c.effect) : entry.name,
    width: c.size[0], height: c.size[1], bits: c.bits, mode: c.mode, times: c.times.map(libraryTime),
    parameters, easing: c.easing,
  };
}

// What the module draws for the case: each frame's hash until one is refused, then
// "error STATUS"; the finish's hash, and the in-order frame after it refused.
function moduleHashes(c) {
  const module = variants[c.variant];
  const made = outcome(() => module.createTransition(c.effect, {
    width: c.size[0], height: c.size[1], bitsPerPixel: c.bits, parameters: c.parameters, easing: c.easing,
  }));
  if (made.misuse) assert.fail(`${made.error}`);
  if (made.status !== undefined) return { hashes: ['error', String(made.status)] };
  const transition = made.value;
  try {
    const from = makeHolder(c.from, noisePicture(transition.byteLength, FROM_SEED));
    const to = makeHolder(c.to, noisePicture(transition.byteLength, TO_SEED));
    transition.setPictures(from.holder, to.holder);
    const hashes = [];
    for (const [i, t] of c.times.entries()) {
      const out = c.outs[i] && makeHolder(c.outs[i], blank(transition.byteLength));
      const drawn = outcome(() => (c.mode === 'alone' ? transition.drawAlone(t, out?.holder)
        : transition.draw(t, out?.holder)));
      if (drawn.misuse) assert.fail(`${drawn.error}`);
      if (drawn.status !== undefined) {
        hashes.push('error', String(drawn.status));
        break;
      }
      hashes.push(frameIn(transition, drawn.value, out));
    }
    if (!c.finish || c.mode !== 'order' || hashes.includes('error')) return { hashes };
    const finished = frameIn(transition, transition.finish(), undefined);
    assert.equal(finished, hashOfFrame(transition, noisePicture(transition.byteLength, TO_SEED)), 'the finish');
    assert.throws(() => transition.draw(c.times.at(-1)), (error) => error instanceof SegueError &&
      error.status === Status.ERROR_FINISHED);
    return { hashes };
  } finally {
    transition.dispose();
  }
}

describe('random transitions draw the native library\'s frames, or are refused with its status', () => {
  test('every variant, effect, size, bits, parameter, curve, time and holder', () => {
    fc.assert(fc.property(caseArb, (c) => {
      const got = steadily(variants[c.variant], () => moduleHashes(c));
      const [expected] = nativeHashes([nativeCase(c)]);
      assert.deepEqual(got.hashes, expected);
    }), settings());
  });
});

// ---- Pictures and frames' holders of wrong kinds and lengths -------------------------

const strangerArb = fc.constantFrom(null, undefined, 0, 'pixels', [1, 2, 3, 4], {}, { data: [0, 0, 0, 0] },
  { data: new ArrayBuffer(4096) }, Symbol.iterator);

// The holder's failing: RangeError for fewer bytes than a picture's, TypeError for what is
// no holder at all, else none.
function holderRefusal(holder, byteLength) {
  if (holder.made === undefined) return TypeError;
  return holder.made.byteCount < byteLength ? RangeError : undefined;
}

// A picture's holder, too short now and then, or something that holds no picture at all.
const pictureHolderArb = fc.oneof({ weight: 4, arbitrary: holderArb(40) },
  { weight: 1, arbitrary: strangerArb.map((s) => ({ stranger: s })) });

const misheldArb = fc.record({
  variant: fc.constantFrom(...Object.keys(variants)),
  effect: fc.constantFrom(...effects.map((e) => e.name)),
  size: fc.tuple(fc.integer({ min: 1, max: 24 }), fc.integer({ min: 1, max: 24 })),
  bits: fc.constantFrom(32, 16),
  from: pictureHolderArb,
  to: pictureHolderArb,
  call: fc.constantFrom('draw', 'drawAlone', 'finish'),
  out: fc.oneof({ weight: 4, arbitrary: holderArb(40) },
    { weight: 1, arbitrary: strangerArb.filter((s) => s !== undefined).map((s) => ({ stranger: s })) }),
  t: fc.integer({ min: 0, max: 3000 }),
});

function holderOf(shape, bytes) {
  if ('stranger' in shape) return { holder: shape.stranger };
  const made = makeHolder(shape, bytes);
  return { holder: made.holder, made };
}

describe('pictures and frames in holders of every kind and length', () => {
  test('what is too short throws RangeError, what holds no bytes TypeError, and neither draws or moves a frame', () => {
    fc.assert(fc.property(misheldArb, (c) => {
      const module = variants[c.variant];
      steadily(module, () => {
        const options = { width: c.size[0], height: c.size[1], bitsPerPixel: c.bits };
        const transition = module.createTransition(c.effect, options);
        const reference = module.createTransition(c.effect, options);
        try {
          const n = transition.byteLength;
          const fromBytes = noisePicture(n, FROM_SEED);
          const toBytes = noisePicture(n, TO_SEED);
          reference.setPictures(fromBytes, toBytes);
          const from = holderOf(c.from, fromBytes);
          const to = holderOf(c.to, toBytes);
          const pictures = outcome(() => transition.setPictures(from.holder, to.holder));
          assert.equal(pictures.misuse, holderRefusal(from, n) ?? holderRefusal(to, n));
          if (pictures.misuse) transition.setPictures(fromBytes, toBytes);
          // A frame into a holder it does not fit is refused before anything is drawn: an
          // in-order frame before the refused one's time then draws what the reference does.
          const out = holderOf(c.out, blank(n));
          const call = (on, t, into) => (c.call === 'finish' ? on.finish(into)
            : c.call === 'draw' ? on.draw(t, into) : on.drawAlone(t, into));
          const drawn = outcome(() => call(transition, c.t + 500, out.holder));
          assert.equal(drawn.misuse, holderRefusal(out, n));
          const hash = drawn.misuse ? hashOfFrame(transition, call(transition, c.t, undefined))
            : frameIn(transition, drawn.value, out.made);
          assert.equal(hash, hashOfFrame(reference, call(reference, drawn.misuse ? c.t : c.t + 500, undefined)));
        } finally {
          transition.dispose();
          reference.dispose();
        }
      });
    }), settings());
  });
});

// ---- Pictures larger than the module's memory ----------------------------------------

// Sizes whose pictures outgrow a 32-bit memory, some by whole multiples of 4 GiB.
const hugeArb = fc.record({
  variant: fc.constantFrom(...Object.keys(variants)),
  effect: fc.constantFrom(...effects.map((e) => e.name)),
  size: fc.oneof(fc.tuple(fc.integer({ min: 16384, max: 70000 }), fc.integer({ min: 16384, max: 70000 })),
    fc.constantFrom([65536, 65537], [65536, 16385], [16384, 65537], [2 ** 29, 3], [1, 2 ** 30 + 1])),
  bits: fc.constantFrom(32, 16),
});

describe('pictures larger than the module\'s memory', () => {
  test('are refused with a SegueError, and take no memory', () => {
    fc.assert(fc.property(hugeArb, (c) => {
      const module = variants[c.variant];
      const made = steadily(module, () => {
        const result = outcome(() => module.createTransition(c.effect,
          { width: c.size[0], height: c.size[1], bitsPerPixel: c.bits }));
        result.value?.dispose();
        return result;
      });
      assert.ok(made.status !== undefined, `made a transition of ${c.size.join('x')} pixels`);
    }), settings(Math.ceil(RUNS / 4)));
  });
});

// ---- Values that JavaScript cannot hand over -----------------------------------------

const notAWholeNumber = fc.constantFrom(-1, 0.5, 8.25, NaN, Infinity, -Infinity, 2 ** 32, 2 ** 32 + 32, '8', '32', null,
  true, 8n, {}, [8]);

// The effects that have parameters, for a parameter to be named.
const withParameters = effects.filter((e) => e.parameters.length > 0).map((e) => e.name);

// A call of one exported function with one argument of a kind it cannot take.
const misuseArb = fc.record({
  variant: fc.constantFrom(...Object.keys(variants)),
  effect: fc.constantFrom(...withParameters),
  bad: notAWholeNumber,
  where: fc.constantFrom('width', 'height', 'bitsPerPixel', 'parameter', 'easing', 'time', 'durationMs',
    'easingTime', 'parameters', 'packedParams', 'setEasing'),
});

function misuse({ variant, effect, bad, where }) {
  const module = variants[variant];
  const entry = entryOf(effect);
  const size = { width: 9, height: 7 };
  // What is a parameter's value, a curve or a time in its own right stands aside for one
  // that is none.
  const parameterValue = typeof bad === 'boolean' || typeof bad === 'bigint' || Number.isInteger(bad) ? 0.5 : bad;
  const negative = typeof bad === 'number' && bad >= 0 && Number.isFinite(bad) ? -bad - 1 : bad;
  switch (where) {
    case 'width': case 'height': case 'bitsPerPixel':
      return module.createTransition(effect, { ...size, [where]: bad });
    case 'parameter':
      return module.createTransition(effect, { ...size, parameters: { [entry.parameters[0].name]: parameterValue } });
    case 'easing':
      return module.createTransition(effect, { ...size, easing: typeof bad === 'string' ? 8 : bad ?? 8 });
    case 'time': case 'setEasing': {
      const transition = module.createTransition(effect, size);
      try {
        if (where === 'setEasing') return transition.setEasing(typeof bad === 'string' ? 8 : bad ?? 8);
        return transition.drawAlone(negative);
      } finally {
        transition.dispose();
      }
    }
    case 'durationMs': return module.easingTime('ease', bad, 10);
    case 'easingTime': return module.easingTime('ease', 1000, negative);
    case 'parameters': return module.parameters(effect, bad, 7);
    default: return module.packedParams(effect, 9, bad);
  }
}

describe('values that are no whole number, no text or no time', () => {
  test('throw TypeError or RangeError from every exported function, and take no memory', () => {
    fc.assert(fc.property(misuseArb, (c) => {
      const result = steadily(variants[c.variant], () => outcome(() => misuse(c)));
      assert.ok(result.misuse, `${JSON.stringify({ ...c, bad: String(c.bad) })} gave ${result.value ?? result.status}`);
    }), settings(Math.ceil(RUNS / 2)));
  });
});

// ---- Timing curves -------------------------------------------------------------------

// Curves as a person may write them: with spaces, in any case, or text that is none.
const spacedCurveArb = fc.oneof(
  { weight: 4, arbitrary: curveArb },
  { weight: 2, arbitrary: fc.tuple(curveArb, fc.constantFrom(' ', '  ', '\t')).map(([curve, space]) =>
    curve.replace(/,/g, `,${space}`).replace('(', `(${space}`)) },
  { weight: 1, arbitrary: curveArb.map((curve) => curve.toUpperCase()) },
  { weight: 1, arbitrary: fc.string({ maxLength: 24, unit: 'grapheme' }).filter((text) => !text.includes('\0')) },
);

describe('random timing curves ease as the native library\'s do, or are refused with its reason', () => {
  test('easingTime, easingProblem and setEasing on every curve', () => {
    fc.assert(fc.property(fc.constantFrom(...Object.keys(variants)), spacedCurveArb, (variant, curve) => {
      const module = variants[variant];
      const [expected] = nativeEasings([curve]);
      steadily(module, () => {
        const problem = module.easingProblem(curve);
        if (expected[0] === 'error') {
          assert.equal(Number(expected[1]), Status.ERROR_EASING);
          assert.ok(typeof problem === 'string' && problem.length > 0);
          const refused = outcome(() => module.easingTime(curve, 1000, 10));
          assert.equal(refused.status, Status.ERROR_EASING);
          assert.equal(refused.error.message, `${module.statusMessage(Status.ERROR_EASING)}: ${problem}`);
          const transition = module.createTransition(0, { width: 4, height: 4 });
          try {
            assert.equal(outcome(() => transition.setEasing(curve)).status, Status.ERROR_EASING);
            assert.equal(transition.easing, 'linear');
          } finally {
            transition.dispose();
          }
          return;
        }
        assert.equal(problem, null);
        const got = EASING_DURATIONS.map((duration) =>
          easedTimesHash((t) => module.easingTime(curve, duration, t), duration));
        assert.deepEqual(got, expected);
      });
    }), settings(Math.ceil(RUNS / 4)));
  });
});

// ---- Text with a NUL inside ---------------------------------------------------------

// A name of the table or a named curve with a NUL put in somewhere, and text after it.
const withNulArb = fc.record({
  variant: fc.constantFrom(...Object.keys(variants)),
  effect: fc.constantFrom(...withParameters),
  what: fc.constantFrom('effect', 'parameter', 'easing'),
  at: fc.nat(),
  tail: fc.string({ maxLength: 4 }),
});

describe('text with a NUL inside is no name and no curve', () => {
  test('effects, parameters and curves so named are refused with the library\'s status', () => {
    fc.assert(fc.property(withNulArb, ({ variant, effect, what, at, tail }) => {
      const module = variants[variant];
      const parameter = entryOf(effect).parameters[0];
      const text = { effect, parameter: parameter.name, easing: easings[at % easings.length] }[what];
      const cut = at % (text.length + 1);
      const named = `${text.slice(0, cut)}\0${tail}${text.slice(cut)}`;
      const options = { width: 8, height: 8 };
      if (what === 'parameter') options.parameters = { [named]: parameter.default };
      if (what === 'easing') options.easing = named;
      const made = steadily(module, () =>
        outcome(() => module.createTransition(what === 'effect' ? named : effect, options)));
      made.value?.dispose();
      const expected = { effect: Status.ERROR_UNKNOWN_EFFECT, parameter: Status.ERROR_UNKNOWN_PARAMETER,
        easing: Status.ERROR_EASING }[what];
      assert.equal(made.status, expected, JSON.stringify(named));
      if (what === 'easing') assert.equal(typeof module.easingProblem(named), 'string');
    }), settings(Math.ceil(RUNS / 4)));
  });
});

// ---- The table's parameters ----------------------------------------------------------

const parametersCaseArb = effectArb.chain((effect) => fc.record({
  variant: fc.constantFrom(...Object.keys(variants)),
  effect: fc.constant(effect),
  size: sizeArb,
  parameters: parametersArb(entryOf(effect)),
}));

const PARAMETER_STATUSES = () => [Status.ERROR_UNKNOWN_EFFECT, Status.ERROR_UNKNOWN_PARAMETER,
  Status.ERROR_PARAMETER_RANGE];

describe('random parameters read back as set, pack or are refused as a transition refuses them', () => {
  test('parameters and packedParams', () => {
    fc.assert(fc.property(parametersCaseArb, (c) => {
      const module = variants[c.variant];
      const [width, height] = c.size;
      steadily(module, () => {
        const values = outcome(() => module.parameters(c.effect, width, height, c.parameters));
        const packed = outcome(() => module.packedParams(c.effect, width, height, c.parameters));
        const made = outcome(() => module.createTransition(c.effect, { width, height, parameters: c.parameters }));
        made.value?.dispose();
        assert.ok(!values.misuse && !packed.misuse && !made.misuse);
        // The native library's refusal of the effect, or of a parameter, if any.
        const [native] = nativeHashes([nativeCase({ ...c, bits: 32, mode: 'alone', times: [0] })]);
        const nativeStatus = native[0] === 'error' ? Number(native[1]) : undefined;
        assert.equal(values.status, PARAMETER_STATUSES().includes(nativeStatus) ? nativeStatus : undefined);
        if (values.status !== undefined) {
          assert.equal(packed.status, values.status);
          assert.equal(made.status, values.status);
          return;
        }
        assert.ok(!PARAMETER_STATUSES().includes(made.status));
        const entry = entryOf(c.effect);
        assert.deepEqual(Object.keys(values.value), entry.parameters.map((p) => p.name));
        const defaults = module.parameters(c.effect, width, height);
        for (const p of entry.parameters) {
          const value = values.value[p.name];
          assert.ok(Number.isInteger(value) && value >= p.min && value <= p.max, `${p.name} = ${value}`);
          const given = c.parameters[p.name];
          assert.equal(value, given === undefined ? defaults[p.name] : Number(given));
        }
        if (packed.status !== undefined) {
          assert.equal(packed.status, Status.ERROR_NOT_PACKABLE);
          assert.ok(entry.parameters.some((p) => packed.error.message.includes(`: ${p.name}: `)), packed.error.message);
          return;
        }
        for (const word32 of [packed.value.param1, packed.value.param2]) {
          assert.ok(Number.isInteger(word32) && word32 >= 0 && word32 <= 0xffffffff);
        }
      });
    }), settings());
  });

  test('simdSupported is a boolean, and both modules have the table', () => {
    assert.equal(typeof simdSupported(), 'boolean');
    assert.deepStrictEqual(variants.plain.effects, effects);
  });
});
