// What the native library says, through the program that draws its frames by hash
// (NATIVE_FRAMES, web/test/native_frames.c): its table, and the frames' hashes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';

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
