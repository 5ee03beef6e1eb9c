// segue-transitions: libsegue's picture transitions in WebAssembly, for browsers and node.
//
//     import { loadSegue } from 'segue-transitions';
//     const segue = await loadSegue();
//     const clock = segue.createTransition('clock', { width: 640, height: 480, parameters: { duration: 800 } });
//     clock.setPictures(fromImageData, toImageData);
//     clock.drawAlone(400, imageData);       // the frame at 400 ms, alpha 255
//     clock.dispose();
//
// Every call that may allocate inside the module may grow its memory, which detaches the
// typed-array views over it: the views are fetched afresh from the module at each use,
// never kept.

const SEGUE_OK = 0;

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

  constructor(module, simd = false) {
    this.#module = module;
    this.simd = simd;
    const at = module._segue_web_layout();
    this.#layout = Array.from(module.HEAPU32.subarray(at >>> 2, (at >>> 2) + 15));
    this.#effects = this.#readEffects();
  }

  /** The raw Emscripten module: libsegue's C functions as _segue_*, _malloc, _free, HEAPU8. */
  get module() { return this.#module; }

  /** libsegue's version, "MAJOR.MINOR.PATCH". */
  get version() { return this.#module.UTF8ToString(this.#module._segue_version()); }

  /** The effects and their parameters, from libsegue's own table. */
  get effects() { return this.#effects; }

  #readEffects() {
    const m = this.#module;
    const [effectSize, nameAt, descriptionAt, countAt, parametersAt,
      parameterSize, pNameAt, meaningAt, unitAt, defaultAt, defaultTextAt, minAt, maxAt] = this.#layout;
    void effectSize;
    const text = (address) => m.UTF8ToString(m.HEAPU32[address >>> 2]);
    const effects = [];
    const count = m._segue_effect_count();
    for (let i = 0; i < count; ++i) {
      const info = m._segue_effect_describe(i);
      const parameterCount = m.HEAPU32[(info + countAt) >>> 2];
      const table = m.HEAPU32[(info + parametersAt) >>> 2];
      const parameters = [];
      for (let p = 0; p < parameterCount; ++p) {
        const at = table + p * parameterSize;
        parameters.push(Object.freeze({
          name: text(at + pNameAt),
          meaning: text(at + meaningAt),
          unit: text(at + unitAt),
          default: readInt64(m, at + defaultAt),
          defaultText: text(at + defaultTextAt),
          min: readInt64(m, at + minAt),
          max: readInt64(m, at + maxAt),
        }));
      }
      effects.push(Object.freeze({
        name: text(info + nameAt),
        description: text(info + descriptionAt),
        parameters: Object.freeze(parameters),
      }));
    }
    return Object.freeze(effects);
  }

  /** Throws a SegueError for any status but SEGUE_OK. */
  check(status, operation) {
    if (status !== SEGUE_OK) {
      throw new SegueError(status, this.#module.UTF8ToString(this.#module._segue_status_message(status)), operation);
    }
  }

  /** The library's message for a status. */
  statusMessage(status) { return this.#module.UTF8ToString(this.#module._segue_status_message(status)); }

  // Runs body with `size` bytes of module memory, freed afterwards.
  withScratch(size, body) {
    const address = this.#module._malloc(size);
    if (address === 0) this.check(10 /* SEGUE_ERROR_OUT_OF_MEMORY */, 'malloc');
    try {
      return body(address);
    } finally {
      this.#module._free(address);
    }
  }

  withString(text, body) {
    const bytes = new TextEncoder().encode(String(text));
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
        this.check(2 /* SEGUE_ERROR_UNKNOWN_EFFECT */, 'segue_effect_describe');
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
        this.check(m._segue_params_set(address, nameAddress, BigInt(number)), `segue_params_set(${name})`));
    }
  }

  /** Each parameter's value for pictures of that size, with `parameters` set over the defaults. */
  parameters(effect, width, height, parameters = {}) {
    checkDimension(width, 'width');
    checkDimension(height, 'height');
    const number = this.effectNumber(effect);
    return this.withScratch(this.#layout[13], (address) => {
      this.fillParams(address, number, width, height, parameters);
      const values = {};
      for (const parameter of this.#effects[number].parameters) {
        values[parameter.name] = this.withString(parameter.name,
          (name) => Number(this.#module._segue_web_params_get(address, name)));
      }
      return values;
    });
  }

  /**
   * A transition of the effect (a name or number) for pictures of width x height, with
   * named parameters over the defaults. `bitsPerPixel` is 32 (RGBA, the default) or 16
   * (RGB565 words, little-endian). Dispose of it when done.
   */
  createTransition(effect, { width, height, bitsPerPixel = 32, parameters = {} } = {}) {
    checkDimension(width, 'width');
    checkDimension(height, 'height');
    return new Transition(this, this.#module, this.#layout, this.effectNumber(effect), width, height,
      bitsPerPixel, parameters);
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
    const [paramsSize, formatSize] = [layout[13], layout[14]];
    segue.withScratch(paramsSize + formatSize, (params) => {
      segue.fillParams(params, effect, width, height, parameters);
      const format = params + paramsSize;
      const words = module.HEAPU32;
      words.set([width, height, bitsPerPixel >>> 0, this.pitch >>> 0], format >>> 2);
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
    const address = this.#module._malloc(Math.max(this.byteLength, 4));
    if (address === 0) this.#segue.check(10 /* SEGUE_ERROR_OUT_OF_MEMORY */, 'malloc');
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

  // The frame at `address` into out (made if absent), alpha set to 255 at 32 bits a pixel.
  #copyOut(address, out) {
    const target = out === undefined ? new Uint8ClampedArray(this.byteLength) : out;
    const bytes = bytesOf(target, 'out');
    if (bytes.length < this.byteLength) {
      throw new RangeError(`out holds ${bytes.length} bytes; the frame needs ${this.byteLength}`);
    }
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
    this.#segue.check(this.#module._segue_transition_draw(this.#handle, toTime(timeMs), this.#from, this.#to,
      this.#work), 'segue_transition_draw');
    return this.#copyOut(this.#work, out);
  }

  /** The frame at `timeMs` on its own, at any time and in any order. */
  drawAlone(timeMs, out) {
    this.#live();
    if (this.#alone === 0) this.#alone = this.#allocate();
    this.#segue.check(this.#module._segue_transition_draw_alone(this.#handle, toTime(timeMs), this.#from, this.#to,
      this.#alone), 'segue_transition_draw_alone');
    return this.#copyOut(this.#alone, out);
  }

  /** Ends the in-order frames: the incoming picture, whole. */
  finish(out) {
    this.#live();
    this.#segue.check(this.#module._segue_transition_finish(this.#handle, this.#to, this.#work),
      'segue_transition_finish');
    return this.#copyOut(this.#work, out);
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

function toTime(timeMs) {
  if (typeof timeMs !== 'number' || !Number.isFinite(timeMs) || timeMs < 0) {
    throw new RangeError(`a time must be a number of milliseconds from 0, not ${timeMs}`);
  }
  return Math.min(Math.floor(timeMs), 0xffffffff) >>> 0;
}
