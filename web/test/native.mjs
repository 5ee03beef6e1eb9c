// The native library's answers, from native_frames (named by NATIVE_FRAMES,
// web/test/native_frames.c): the frames it draws by hash, its table and statuses, the
// milliseconds its timing curves give, and the times at which each effect is held to it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';

// What the native library draws for cases written as native_frames reads them (a case's
// easing, if any, written without spaces): one line of hashes, or "error STATUS", a case.
export function nativeHashes(cases) {
  const input = cases.map((c) =>
    [c.effect, c.width, c.height, c.bits, c.mode, c.times.join(','),
      ...Object.entries(c.parameters).map(([name, value]) => `${name}=${value}`),
      ...(c.easing === undefined ? [] : [`easing=${c.easing.replace(/\s/g, '')}`])].join(' ')).join('\n') + '\n';
  const run = spawnSync(process.env.NATIVE_FRAMES, { input, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trim().split('\n').map((line) => line.split(' '));
}

// The native library's table and statuses, as native_frames prints them.
export function nativeTable() {
  const run = spawnSync(process.env.NATIVE_FRAMES, ['table'], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

// The native library's effects, by name, in the table's order.
export const nativeEffects = () => nativeTable().effects.map((e) => e.name);

// The times at which each effect's frames are held to the native library's: chosen ones
// for the effects that have them, and two times inside any duration for the others.
const chosenTimes = { flip_black: [250, 700], flip_white: [480, 999], ripple: [1000, 3100], clock: [400, 1499], split: [300, 650] };
export const timesToCheck = (effects) => Object.fromEntries(effects.map((e) => [e, chosenTimes[e] ?? [300, 650]]));

// For each curve, native_frames' hashes of its eased times over each of its durations, or
// ['error', STATUS].
export function nativeEasings(curves) {
  const run = spawnSync(process.env.NATIVE_FRAMES, ['easing', ...curves], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trim().split('\n').map((line) => line.split(' '));
}

// native_frames' durations, and the late times past each, that nativeEasings hashes.
export const EASING_DURATIONS = [1, 7, 1000, 4000];
export const EASING_LATE = 16;

// The hash that nativeEasings prints for one duration, of eased(t) for t from 0 to the
// duration + EASING_LATE: FNV-1a over each time's four bytes, little-endian.
export function easedTimesHash(eased, duration) {
  let hash = 2166136261;
  for (let t = 0; t <= duration + EASING_LATE; ++t) {
    const time = eased(t);
    for (let b = 0; b < 4; ++b) hash = Math.imul(hash ^ ((time >>> (8 * b)) & 0xff), 16777619);
  }
  return (hash >>> 0).toString(16).padStart(8, '0');
}
