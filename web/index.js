// segue-transitions: libsegue's picture transitions in WebAssembly, for browsers and node.
//
//     import { loadSegue } from 'segue-transitions';
//     const segue = await loadSegue();
//     const clock = segue.createTransition('clock', { width: 640, height: 480, parameters: { duration: 800 } });
//     clock.setPictures(fromImageData, toImageData);
//     clock.drawAlone(400, imageData);       // the frame at 400 ms, alpha 255
//     clock.setEasing('ease-in-out');        // the same frames, at eased times
//     clock.dispose();
//
// Every call that may allocate inside the module may grow its memory, which detaches the
// typed-array views over it: the views are fetched afresh from the module at each use,
// never kept.
//
// Nothing here knows a number of the library's: the sizes and offsets of its structs and
// the numbers of its enums come from the module, by their names in segue/segue.h, and the
// effects and their parameters from the library's table.

/**
 * libsegue's statuses by their names in segue/segue.h less SEGUE_ (Status.OK,
 * Status.ERROR_OUT_OF_MEMORY, ...), as numbers. Filled, and frozen, when the first Segue
 * is loaded; empty before.
 */
export const Status = {};

/** An error that libsegue reported: `status` is its segue_status, the message its own words. */
export class SegueError extends Error {
  constructor(status, message, operation) {
    super(message);
    this.name = 'SegueError';
    this.status = status;
    this.operation = operation;
  }
}

function isNode() {
  return typeof process === 'object' && process !== null && typeof process.versions === 'object' &&
    typeof process.versions.node === 'string' && typeof window === 'undefined';
}

// The smallest module that uses a SIMD128 instruction: it validates where SIMD128 runs.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0,
  65, 0, 253, 15, 253, 98, 11]);

/** Whether this engine runs WebAssembly's 128-bit SIMD. */
export function simdSupported() {
  try {
    return WebAssembly.validate(SIMD_PROBE);
  } catch {
    return false;
  }
}

/**
 * Loads the WebAssembly module and resolves to a Segue: the one built with SIMD128 where
 * the engine runs it (options.simd: true or false to choose), the plain one elsewhere;
 * both draw the same frames. In node the .wasm file is read from beside this file; in a
 * browser it is fetched from there. `options.wasmBinary` (the chosen module's bytes) or
 * `options.locateFile` (a URL for its .wasm file) load it from elsewhere.
 */
export async function loadSegue(options = {}) {
  const simd = options.simd ?? simdSupported();
  const { default: createSegueModule } = simd ? await import('./dist/segue-simd.mjs') : await import('./dist/segue.mjs');
  const wasmName = simd ? 'segue-simd.wasm' : 'segue.wasm';
  const moduleOptions = {};
  if (options.wasmBinary) {
    moduleOptions.wasmBinary = options.wasmBinary;
  } else if (options.locateFile) {
    moduleOptions.locateFile = options.locateFile;
  } else if (isNode()) {
    const { readFile } = await import('node:fs/promises');
    moduleOptions.wasmBinary = await readFile(new URL(`./dist/${wasmName}`, import.meta.url));
  }
  const module = await createSegueModule(moduleOptions);
  return new Segue(module, simd);
}

// A table of {name, value} entries, two 32-bit words each, ended by a NULL name.
function readEntries(module, address) {
  const entries = [];
  for (let at = address >>> 2; module.HEAPU32[at] !== 0; at += 2) {
    entries.push([module.UTF8ToString(module.HEAPU32[at]), module.HEAPU32[at + 1]]);
  }
  return entries;
}

// The module's sizes and offsets, looked up by their names in C: layout('segue_format',
// 'sizeof') is the struct's size, layout('segue_format', 'pitch') a field's offset; a name
// the module does not lay out throws.
function readLayout(module) {
  const types = new Map();
  for (const [name, value] of readEntries(module, module._segue_web_layout())) {
    const [type, field] = name.split('.');
    if (!types.has(type)) types.set(type, new Map());
    types.get(type).set(field, value);
  }
  return (type, field) => {
    const value = types.get(type)?.get(field);
    if (value === undefined) throw new Error(`the WebAssembly module lays out no ${type}.${field}`);
    return value;
  };
}

// The library's statuses as [name, number] entries, named by segue_status_name.
function statusEntries(module) {
  const entries = [];
  for (let status = 0; status < module._segue_status_count(); ++status) {
    entries.push([module.UTF8ToString(module._segue_status_name(status)), status]);
  }
  return entries;
}

// An enum's constants, from [name, number] entries, by their names less `prefix`:
// SEGUE_ERROR_SIZE as ERROR_SIZE.
function readConstants(entries, prefix) {
  return Object.fromEntries(entries.map(([name, value]) => {
    if (!name.startsWith(prefix)) throw new Error(`the WebAssembly module's ${name} is no ${prefix}*`);
    return [name.slice(prefix.length), value];
  }));
}

// PICTURE_WIDTH as pictureWidth.
function camelCase(name) {
  return name.toLowerCase().replace(/_([a-z0-9])/g, (_, letter) => letter.toUpperCase());
}

// A constant's number as its camel-case name (FRACTION_OF_WIDTH: fractionOfWidth), or the
// number itself for one that the module does not name.
function namesOf(constants) {
  const names = new Map(Object.entries(constants).map(([name, value]) => [value, camelCase(name)]));
  return (value) => names.get(value) ?? value;
}

// Status filled from the first module loaded; every later one must agree with it.
function settleStatus(statuses) {
  if (!Object.isFrozen(Status)) {
    Object.assign(Status, statuses);
    Object.freeze(Status);
  }
  const same = Object.keys(Status).length === Object.keys(statuses).length &&
    Object.entries(statuses).every(([name, value]) => Status[name] === value);
  if (!same) throw new Error('the WebAssembly module numbers its statuses unlike the one loaded before');
}

function readInt64(module, address) {
  const words = module.HEAPU32;
  const low = words[address >>> 2];
  const high = words[(address >>> 2) + 1] | 0;
  return high * 4294967296 + low;
}

function checkDimension(value, what) {
  if (!Number.isInteger(value) || value < 0 || value > 0xffffffff) {
    throw new RangeError(`${what} must be a whole number from 0 to 4294967295, not ${value}`);
  }
  return value;
}

/** Bytes of a picture, whatever view holds them: ImageData, a typed array, an ArrayBuffer. */
function bytesOf(picture, what) {
  const data = picture && typeof picture === 'object' && 'data' in picture && ArrayBuffer.isView(picture.data)
    ? picture.data : picture;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  throw new TypeError(`${what} must be an ImageData, a typed array or an ArrayBuffer`);
}

/** The library, loaded: its effects as data, and transitions made from them. */
export class Segue {
  #module;
  #layout;
  #effects;
  #easings;

  constructor(module, simd = false) {
    this.#module = module;
    this.simd = simd;
    this.#layout = readLayout(module);
    settleStatus(readConstants(statusEntries(module), 'SEGUE_'));
    this.#effects = this.#readEffects();
    this.#easings = this.#readEasings();
  }

  /** libsegue's statuses by name: the same object as the exported Status. */
  get Status() { return Status; }

  /** The raw Emscripten module: libsegue's C functions as _segue_*, _malloc, _free, HEAPU8, _segue_web_heap_in_use. */
  get module() { return this.#module; }

  /** libsegue's version, "MAJOR.MINOR.PATCH". */
  get version() { return this.#module.UTF8ToString(this.#module._segue_version()); }

  /** The effects and their parameters, from libsegue's own table. */
  get effects() { return this.#effects; }

  /** The named timing curves, "linear" first, from libsegue (segue_easing_name). */
  get easings() { return this.#easings; }

  #readEasings() {
    const m = this.#module;
    const names = [];
    const count = m._segue_easing_count();
    for (let i = 0; i < count; ++i) names.push(m.UTF8ToString(m._segue_easing_name(i)));
    return Object.freeze(names);
  }

  // Runs body with the curve as C text, or NULL (linear) for null or undefined.
  withCurve(curve, body) {
    if (curve === null || curve === undefined) return body(0);
    if (typeof curve !== 'string') throw new TypeError(`a timing curve must be text, not ${typeof curve}`);
    return this.withString(curve, body);
  }

  /** What is wrong with the curve, in libsegue's one line, or null when it is taken. */
  easingProblem(curve) {
    return this.withCurve(curve, (text) => {
      const problem = this.#module._segue_easing_problem(text);
      return problem === 0 ? null : this.#module.UTF8ToString(problem);
    });
  }

  // A SegueError for a refused curve: the status's message, then why.
  checkEasing(status, curve, operation) {
    if (status === Status.OK) return;
    const problem = status === Status.ERROR_EASING ? this.easingProblem(curve) : null;
    throw new SegueError(status, this.statusMessage(status) + (problem === null ? '' : `: ${problem}`), operation);
  }

  /**
   * The millisecond whose frame the time t shows in a transition of durationMs under the
   * curve (null is linear): libsegue's segue_easing_time. A curve it refuses throws a
   * SegueError (Status.ERROR_EASING) whose message ends with the library's reason.
   */
  easingTime(curve, durationMs, t) {
    checkDimension(durationMs, 'durationMs');
    const time = toTime(t);
    return this.withCurve(curve, (text) => this.withScratch(4, (out) => {
      this.checkEasing(this.#module._segue_easing_time(text, durationMs, time, out), curve, 'segue_easing_time');
      return this.#module.HEAPU32[out >>> 2];
    }));
  }

  #readEffects() {
    const m = this.#module;
    const layout = this.#layout;
    const info = (field) => layout('segue_effect_info', field);
    const parameterInfo = (field) => layout('segue_parameter_info', field);
    const details = (field) => layout('segue_parameter_details', field);
    const parameterSize = parameterInfo('sizeof');
    const defaultSource = namesOf(readConstants(readEntries(m, m._segue_web_default_sources()), 'SEGUE_DEFAULT_'));
    const editorScale = namesOf(readConstants(readEntries(m, m._segue_web_editor_scales()), 'SEGUE_EDITOR_'));
    const textAt = (address) => m.UTF8ToString(address);
    const text = (address) => textAt(m.HEAPU32[address >>> 2]);
    const textOrNull = (address) => (m.HEAPU32[address >>> 2] === 0 ? null : text(address));
    const word = (address) => m.HEAPU32[address >>> 2];
    const double = (address) => new DataView(m.HEAPU8.buffer).getFloat64(address, true);
    const effects = [];
    const count = m._segue_effect_count();
    for (let i = 0; i < count; ++i) {
      const effect = m._segue_effect_describe(i);
      const parameterCount = word(effect + info('parameter_count'));
      const table = word(effect + info('parameters'));
      const parameters = [];
      for (let p = 0; p < parameterCount; ++p) {
        const at = table + p * parameterSize;
        const more = m._segue_effect_parameter_details(i, p);
        const name = text(at + parameterInfo('name'));
        if (more === 0 || text(more + details('name')) !== name) {
          throw new Error(`libsegue's details of parameter ${p} of effect ${i} are not those of ${name}`);
        }
        parameters.push(Object.freeze({
          name,
          meaning: text(at + parameterInfo('meaning')),
          unit: text(at + parameterInfo('unit')),
          default: readInt64(m, at + parameterInfo('default_value')),
          defaultText: text(at + parameterInfo('default_text')),
          min: readInt64(m, at + parameterInfo('min_value')),
          max: readInt64(m, at + parameterInfo('max_value')),
          defaultSource: defaultSource(word(more + details('default_source'))),
          editor: Object.freeze({
            scale: editorScale(word(more + details('editor_scale'))),
            default: double(more + details('editor_default')),
            meaning: text(more + details('editor_meaning')),
          }),
          group: textOrNull(more + details('group')),
          groupMeaning: textOrNull(more + details('group_meaning')),
          exceeds: textOrNull(more + details('exceeds')),
        }));
      }
      effects.push(Object.freeze({
        name: text(effect + info('name')),
        description: text(effect + info('description')),
        packing: textAt(m._segue_effect_packing(i)),
        parameters: Object.freeze(parameters),
      }));
    }
    return Object.freeze(effects);
  }

  /** Throws a SegueError for any status but SEGUE_OK. */
  check(status, operation) {
    if (status !== Status.OK) {
      throw new SegueError(status, this.#module.UTF8ToString(this.#module._segue_status_message(status)), operation);
    }
  }

  /** The library's message for a status. */
  statusMessage(status) { return this.#module.UTF8ToString(this.#module._segue_status_message(status)); }

  // Runs body with `size` bytes of module memory, freed afterwards.
  withScratch(size, body) {
    const address = this.#module._malloc(size);
    if (address === 0) this.check(Status.ERROR_OUT_OF_MEMORY, 'malloc');
    try {
      return body(address);
    } finally {
      this.#module._free(address);
    }
  }

  // Runs body with the text as a C string in module memory. A C string ends at its first
  // NUL, so a NUL within the text goes over as U+FFFD, which no name or curve of the library
  // holds: "clock\0x" names no effect here, as it names none in JavaScript.
  withString(text, body) {
    const bytes = new TextEncoder().encode(String(text).replaceAll('\0', '\uFFFD'));
    return this.withScratch(bytes.length + 1, (address) => {
      const heap = this.#module.HEAPU8;
      heap.set(bytes, address);
      heap[address + bytes.length] = 0;
      return body(address);
    });
  }

  /** The number of the effect of that name (SegueError if there is none). */
  effectNumber(effect) {
    if (typeof effect === 'number') {
      if (!Number.isInteger(effect) || effect < 0 || effect >= this.#effects.length) {
        this.check(Status.ERROR_UNKNOWN_EFFECT, 'segue_effect_describe');
      }
      return effect;
    }
    return this.withScratch(4, (out) => this.withString(effect, (name) => {
      this.check(this.#module._segue_effect_find(name, out), 'segue_effect_find');
      return this.#module.HEAPU32[out >>> 2];
    }));
  }

  // Fills segue_params at `address` for the effect at that size, with named parameters set.
  fillParams(address, effect, width, height, parameters) {
    const m = this.#module;
    this.check(m._segue_params_default(this.effectNumber(effect), width, height, address), 'segue_params_default');
    for (const [name, value] of Object.entries(parameters ?? {})) {
      const number = typeof value === 'boolean' ? Number(value) : value;
      if (typeof number !== 'number' && typeof number !== 'bigint') {
        throw new TypeError(`parameter ${name} must be a number, not ${typeof value}`);
      }
      if (typeof number === 'number' && !Number.isInteger(number)) {
        throw new RangeError(`parameter ${name} must be a whole number, not ${number}`);
      }
      this.withString(name, (nameAddress) =>
        this.check(m._segue_params_set(address, nameAddress, toInt64(number)), `segue_params_set(${name})`));
    }
  }

  /** Each parameter's value for pictures of that size, with `parameters` set over the defaults. */
  parameters(effect, width, height, parameters = {}) {
    checkDimension(width, 'width');
    checkDimension(height, 'height');
    const m = this.#module;
    const number = this.effectNumber(effect);
    return this.withScratch(this.#layout('segue_params', 'sizeof'), (address) => this.withScratch(8, (value) => {
      this.fillParams(address, number, width, height, parameters);
      const values = {};
      for (const { name } of this.#effects[number].parameters) {
        this.withString(name, (nameAddress) =>
          this.check(m._segue_params_get(address, nameAddress, value), `segue_params_get(${name})`));
        values[name] = readInt64(m, value);
      }
      return values;
    }));
  }

  /**
   * param1 and param2 as a CGEffect call of the effect's plug-in takes them for these
   * parameters (named over the defaults for pictures of that size). What the packed form
   * cannot carry throws a SegueError (Status.ERROR_NOT_PACKABLE) that names the parameter.
   */
  packedParams(effect, width, height, parameters = {}) {
    checkDimension(width, 'width');
    checkDimension(height, 'height');
    const m = this.#module;
    const number = this.effectNumber(effect);
    return this.withScratch(this.#layout('segue_params', 'sizeof'), (address) => this.withScratch(8, (packed) => {
      this.fillParams(address, number, width, height, parameters);
      const status = m._segue_params_to_packed(address, packed, packed + 4);
      if (status !== Status.OK) {
        const refusal = m._segue_params_packing_refusal(address);
        const message = this.statusMessage(status) + (refusal === 0 ? '' : `: ${m.UTF8ToString(refusal)}`);
        throw new SegueError(status, message, 'segue_params_to_packed');
      }
      return { param1: m.HEAPU32[packed >>> 2], param2: m.HEAPU32[(packed >>> 2) + 1] };
    }));
  }

  /**
   * A transition of the effect (a name or number) for pictures of width x height, with
   * named parameters over the defaults. `bitsPerPixel` is 32 (RGBA, the default) or 16
   * (RGB565 words, little-endian). `easing` is its timing curve (CSS easing text; linear
   * when left out). Dispose of it when done.
   */
  createTransition(effect, { width, height, bitsPerPixel = 32, parameters = {}, easing } = {}) {
    checkDimension(width, 'width');
    checkDimension(height, 'height');
    checkDimension(bitsPerPixel, 'bitsPerPixel');
    const transition = new Transition(this, this.#module, this.#layout, this.effectNumber(effect), width, height,
      bitsPerPixel, parameters);
    if (easing !== undefined && easing !== null) {
      try {
        transition.setEasing(easing);
      } catch (error) {
        transition.dispose();
        throw error;
      }
    }
    return transition;
  }
}

/**
 * One transition, with the two pictures and its frames in module memory. Rows are
 * `pitch` bytes apart (width * 4 for 32 bits a pixel).
 */
export class Transition {
  #segue;
  #module;
  #handle = 0;
  #from = 0;
  #to = 0;
  #work = 0;
  #alone = 0;

  constructor(segue, module, layout, effect, width, height, bitsPerPixel, parameters) {
    this.#segue = segue;
    this.#module = module;
    this.effect = segue.effects[effect].name;
    this.width = width;
    this.height = height;
    this.bitsPerPixel = bitsPerPixel;
    const rowBytes = width * (bitsPerPixel === 16 ? 2 : 4);
    this.pitch = Math.ceil(rowBytes / 4) * 4;
    this.byteLength = this.pitch * height;
    const paramsSize = layout('segue_params', 'sizeof');
    segue.withScratch(paramsSize + layout('segue_format', 'sizeof'), (params) => {
      segue.fillParams(params, effect, width, height, parameters);
      const format = params + paramsSize;
      const words = module.HEAPU32;
      for (const [field, value] of [['width', width], ['height', height], ['bits_per_pixel', bitsPerPixel >>> 0],
        ['pitch', this.pitch >>> 0]]) {
        words[(format + layout('segue_format', field)) >>> 2] = value;
      }
      segue.withScratch(4, (out) => {
        segue.check(module._segue_transition_create(params, format, out), 'segue_transition_create');
        this.#handle = module.HEAPU32[out >>> 2];
      });
    });
    try {
      this.#from = this.#allocate();
      this.#to = this.#allocate();
      this.#work = this.#allocate();
    } catch (error) {
      this.dispose();
      throw error;
    }
    this.durationMs = module._segue_transition_duration_ms(this.#handle);
  }

  #allocate() {
    // malloc takes a 32-bit size: a picture of 4 GiB or more would wrap to a small block.
    const address = this.byteLength <= MAX_BLOCK ? this.#module._malloc(Math.max(this.byteLength, 4)) : 0;
    if (address === 0) this.#segue.check(Status.ERROR_OUT_OF_MEMORY, 'malloc');
    this.#module.HEAPU8.fill(0, address, address + this.byteLength);
    return address;
  }

  #live() {
    if (this.#handle === 0) throw new Error('the transition has been disposed of');
  }

  #copyIn(picture, address, what) {
    const bytes = bytesOf(picture, what);
    if (bytes.length < this.byteLength) {
      throw new RangeError(`${what} holds ${bytes.length} bytes; a ${this.width}x${this.height} picture of ` +
        `${this.bitsPerPixel} bits a pixel needs ${this.byteLength}`);
    }
    this.#module.HEAPU8.set(bytes.subarray(0, this.byteLength), address);
  }

  // Where a frame goes: out, or a new Uint8ClampedArray if absent. Judged before the frame
  // is drawn, so that a frame with nowhere to go is never drawn (and an in-order one never
  // lost).
  #frameTarget(out) {
    const target = out === undefined ? new Uint8ClampedArray(this.byteLength) : out;
    const bytes = bytesOf(target, 'out');
    if (bytes.length < this.byteLength) {
      throw new RangeError(`out holds ${bytes.length} bytes; the frame needs ${this.byteLength}`);
    }
    return { target, bytes };
  }

  // The frame at `address` into the target, alpha set to 255 at 32 bits a pixel.
  #copyOut(address, { target, bytes }) {
    bytes.set(this.#module.HEAPU8.subarray(address, address + this.byteLength));
    if (this.bitsPerPixel === 32) {
      // Byte 3 of each pixel is alpha here; the effects leave it as they please. (Every
      // engine that runs WebAssembly is little-endian: byte 3 is the word's top byte.)
      if (bytes.byteOffset % 4 === 0) {
        const pixels = new Uint32Array(bytes.buffer, bytes.byteOffset, this.byteLength / 4);
        for (let i = 0; i < pixels.length; ++i) pixels[i] |= 0xff000000;
      } else {
        for (let i = 3; i < this.byteLength; i += 4) bytes[i] = 255;
      }
    }
    return target;
  }

  /**
   * The outgoing and incoming pictures (ImageData, typed arrays or ArrayBuffers of
   * pitch * height bytes). The in-order frames start over from the outgoing picture.
   */
  setPictures(from, to) {
    this.#live();
    this.#copyIn(from, this.#from, 'from');
    this.#copyIn(to, this.#to, 'to');
    this.#module.HEAPU8.copyWithin(this.#work, this.#from, this.#from + this.byteLength);
  }

  /**
   * The next frame in order, at `timeMs` (never earlier than the one before), built on the
   * frames before it; copied into `out` (ImageData or bytes) or a new Uint8ClampedArray.
   */
  draw(timeMs, out) {
    this.#live();
    const target = this.#frameTarget(out);
    this.#segue.check(this.#module._segue_transition_draw(this.#handle, toTime(timeMs), this.#from, this.#to,
      this.#work), 'segue_transition_draw');
    return this.#copyOut(this.#work, target);
  }

  /** The frame at `timeMs` on its own, at any time and in any order. */
  drawAlone(timeMs, out) {
    this.#live();
    const target = this.#frameTarget(out);
    if (this.#alone === 0) this.#alone = this.#allocate();
    this.#segue.check(this.#module._segue_transition_draw_alone(this.#handle, toTime(timeMs), this.#from, this.#to,
      this.#alone), 'segue_transition_draw_alone');
    return this.#copyOut(this.#alone, target);
  }

  /**
   * The timing curve of the frames from now on: CSS easing text (linear, ease, ease-in,
   * ease-out, ease-in-out, cubic-bezier(x1, y1, x2, y2), step-start, step-end, steps(n[,
   * jump])), or null for linear. Each time t then shows the frame at segue.easingTime(curve,
   * durationMs, t). A curve the library refuses throws a SegueError (Status.ERROR_EASING)
   * whose message ends with its reason, and the curve stays as it was.
   */
  setEasing(curve) {
    this.#live();
    this.#segue.withCurve(curve, (text) =>
      this.#segue.checkEasing(this.#module._segue_transition_set_easing(this.#handle, text), curve,
        'segue_transition_set_easing'));
  }

  /** The timing curve, in libsegue's spelling ("linear", "cubic-bezier(0.1, 0.7, 1, 0.1)"). */
  get easing() {
    this.#live();
    const m = this.#module;
    const length = m._segue_transition_easing(this.#handle, 0, 0);
    return this.#segue.withScratch(length + 1, (text) => {
      m._segue_transition_easing(this.#handle, text, length + 1);
      return m.UTF8ToString(text);
    });
  }

  /** Ends the in-order frames: the incoming picture, whole. */
  finish(out) {
    this.#live();
    const target = this.#frameTarget(out);
    this.#segue.check(this.#module._segue_transition_finish(this.#handle, this.#to, this.#work),
      'segue_transition_finish');
    return this.#copyOut(this.#work, target);
  }

  /** Where the frames are drawn in module memory (for reading them without a copy). */
  get workAddress() { return this.#work; }
  get aloneAddress() { return this.#alone; }

  /** Frees the transition and its memory; it draws nothing after this. */
  dispose() {
    const m = this.#module;
    if (this.#handle !== 0) m._segue_transition_destroy(this.#handle);
    for (const address of [this.#from, this.#to, this.#work, this.#alone]) if (address !== 0) m._free(address);
    this.#handle = this.#from = this.#to = this.#work = this.#alone = 0;
  }
}

// The largest block malloc is asked for: its size is a 32-bit word.
const MAX_BLOCK = 0xffffffff;

const INT64_MAX = 2n ** 63n - 1n;
const INT64_MIN = -(2n ** 63n);

// A parameter's value as the library takes it: one beyond 64 bits is held at the nearest
// 64-bit value, which lies outside every range of the table just as it does (handed over
// as it is, it would wrap to a value that may lie inside one).
function toInt64(value) {
  const number = BigInt(value);
  return number > INT64_MAX ? INT64_MAX : number < INT64_MIN ? INT64_MIN : number;
}

function toTime(timeMs) {
  if (typeof timeMs !== 'number' || !Number.isFinite(timeMs) || timeMs < 0) {
    throw new RangeError(`a time must be a number of milliseconds from 0, not ${timeMs}`);
  }
  return Math.min(Math.floor(timeMs), 0xffffffff) >>> 0;
}
