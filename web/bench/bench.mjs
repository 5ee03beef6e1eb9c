// Frames per second of every effect at 1280x720 and 1920x1080, 32 bits a pixel: the native
// library's plain forms (native_bench, named by NATIVE_BENCH) beside the WebAssembly module
// built plain (WASM_PLAIN, a folder with segue.mjs and segue.wasm) and with 128-bit SIMD
// (WASM_SIMD, segue-simd.mjs and segue-simd.wasm). Each runs the same in-order frames, spread over the transition, in runs that
// repeat for SECONDS; the fastest run counts. Runs are timed in the processor time of the
// process, so that on a busy machine the moments other programs hold the processor do not
// count. EFFECTS (names apart by commas) picks some.
import { spawnSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const FRAMES = 30;
const SECONDS = Number(process.env.SECONDS_PER_CASE ?? 1.5);
// Every effect of the library's table unless EFFECTS names some.
function tableEffects() {
  const run = spawnSync(process.env.NATIVE_BENCH, ['effects'], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`native_bench effects: ${run.stderr}`);
  return run.stdout.trim().split('\n');
}
const effects = process.env.EFFECTS ? process.env.EFFECTS.split(',') : tableEffects();
const sizes = [[1280, 720], [1920, 1080]];

async function loadModule(folder, name) {
  const { default: create } = await import(pathToFileURL(join(folder, `${name}.mjs`)).href);
  return create({ wasmBinary: await readFile(join(folder, `${name}.wasm`)) });
}

function cString(m, text) {
  const bytes = new TextEncoder().encode(text);
  const address = m._malloc(bytes.length + 1);
  m.HEAPU8.set(bytes, address);
  m.HEAPU8[address + bytes.length] = 0;
  return address;
}

function wasmFps(m, effectName, width, height) {
  const size = width * height * 4;
  const [from, to, work] = [m._malloc(size), m._malloc(size), m._malloc(size)];
  const params = m._malloc(64);
  const format = m._malloc(16);
  const out = m._malloc(4);
  const name = cString(m, effectName);
  for (let i = 0; i < size; ++i) {
    m.HEAPU8[from + i] = (i * 7 + (i >>> 10)) & 255;
    m.HEAPU8[to + i] = (i * 13 + (i >>> 12) + 90) & 255;
  }
  if (m._segue_effect_find(name, out) !== 0) throw new Error(effectName);
  const effect = m.HEAPU32[out >>> 2];
  if (m._segue_params_default(effect, width, height, params) !== 0) throw new Error('params');
  m.HEAPU32.set([width, height, 32, width * 4], format >>> 2);
  let best = 0;
  const start = performance.now();
  for (let run = 0; run < 2 || performance.now() - start < SECONDS * 1000; ++run) {
    if (m._segue_transition_create(params, format, out) !== 0) throw new Error('create');
    const transition = m.HEAPU32[out >>> 2];
    const duration = m._segue_transition_duration_ms(transition);
    m.HEAPU8.copyWithin(work, from, from + size);
    const begin = process.cpuUsage();
    for (let f = 0; f < FRAMES; ++f) {
      if (m._segue_transition_draw(transition, Math.floor(duration * f / FRAMES), from, to, work) !== 0) throw new Error('draw');
    }
    const used = process.cpuUsage(begin);
    best = Math.max(best, FRAMES * 1e6 / (used.user + used.system));
    m._segue_transition_destroy(transition);
  }
  for (const address of [from, to, work, params, format, out, name]) m._free(address);
  return best;
}

function nativeFps(effect, width, height) {
  const run = spawnSync(process.env.NATIVE_BENCH, [effect, width, height, FRAMES, SECONDS], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`native_bench ${effect}: ${run.stderr}`);
  return Number(run.stdout.trim());
}

const plain = await loadModule(process.env.WASM_PLAIN, 'segue');
const simd = await loadModule(process.env.WASM_SIMD, 'segue-simd');
console.log(`${FRAMES} in-order frames a run over each transition, fastest run of ${SECONDS} s, in processor time; frames per second (native frame time / wasm frame time)`);
console.log('| effect | size | native plain fps | wasm fps | cost | wasm SIMD128 fps | cost |');
console.log('|---|---|---:|---:|---:|---:|---:|');
for (const [width, height] of sizes) {
  for (const effect of effects) {
    const native = nativeFps(effect, width, height);
    const wasm = wasmFps(plain, effect, width, height);
    const wasmSimd = wasmFps(simd, effect, width, height);
    const cost = (fps) => `${(native / fps).toFixed(2)}x`;
    console.log(`| ${effect} | ${width}x${height} | ${native.toFixed(1)} | ${wasm.toFixed(1)} | ${cost(wasm)} | ${wasmSimd.toFixed(1)} | ${cost(wasmSimd)} |`);
  }
}
