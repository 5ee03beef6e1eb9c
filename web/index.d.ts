// segue-transitions: libsegue's picture transitions in WebAssembly.

/** One parameter of an effect, from libsegue's table. */
export interface ParameterInfo {
  readonly name: string;
  /** One line. */
  readonly meaning: string;
  /** "ms", "%", "px", or "" for a flag. */
  readonly unit: string;
  readonly default: number;
  /** The default as a person reads it, e.g. "the picture's width". */
  readonly defaultText: string;
  /** The valid range, inclusive. */
  readonly min: number;
  readonly max: number;
}

export interface EffectInfo {
  /** "flip_black", "flip_white", "ripple", "clock" or "split". */
  readonly name: string;
  readonly description: string;
  readonly parameters: readonly ParameterInfo[];
}

export type EffectName = 'flip_black' | 'flip_white' | 'ripple' | 'clock' | 'split';

/** Parameters by name, as the effect's table names them (e.g. duration, slope, left). */
export type Parameters = Record<string, number | bigint | boolean>;

/** Pixels: an ImageData (or anything with `data`), a typed array, or an ArrayBuffer. */
export type Pixels = ImageDataLike | ArrayBufferView | ArrayBuffer;
export interface ImageDataLike {
  readonly data: Uint8ClampedArray | Uint8Array;
}

export interface TransitionOptions {
  width: number;
  height: number;
  /** 32 (RGBA bytes, the default) or 16 (RGB565 words, little-endian). */
  bitsPerPixel?: 32 | 16;
  parameters?: Parameters;
}

export interface LoadOptions {
  /** The module built with SIMD128 (true) or the plain one (false); by default SIMD128 where it runs. */
  simd?: boolean;
  /** The bytes of segue.wasm, to load it from elsewhere. */
  wasmBinary?: ArrayBuffer | Uint8Array;
  /** Where to fetch segue.wasm from. */
  locateFile?: (path: string, scriptDirectory: string) => string;
}

/** An error that libsegue reported, in its own words. */
export class SegueError extends Error {
  /** libsegue's segue_status. */
  readonly status: number;
  /** The library call that reported it. */
  readonly operation: string;
}

/** Loads the WebAssembly module. */
export function loadSegue(options?: LoadOptions): Promise<Segue>;

/** Whether this engine runs WebAssembly's 128-bit SIMD. */
export function simdSupported(): boolean;

export class Segue {
  /** Whether the module loaded is the one built with SIMD128. */
  readonly simd: boolean;
  /** libsegue's version, "MAJOR.MINOR.PATCH". */
  readonly version: string;
  /** The effects and their parameters. */
  readonly effects: readonly EffectInfo[];
  /** The Emscripten module: libsegue's C functions as _segue_*, with _malloc, _free and HEAPU8. */
  readonly module: any;
  /** Each parameter's value for pictures of that size, `parameters` set over the defaults. */
  parameters(effect: EffectName | number, width: number, height: number, parameters?: Parameters): Record<string, number>;
  /** A transition for pictures of one size; dispose of it when done. Throws SegueError on a refusal. */
  createTransition(effect: EffectName | number, options: TransitionOptions): Transition;
  /** libsegue's message for a status. */
  statusMessage(status: number): string;
}

export class Transition {
  readonly effect: EffectName;
  readonly width: number;
  readonly height: number;
  readonly bitsPerPixel: 32 | 16;
  /** Bytes from one row to the next: width * 4 at 32 bits a pixel. */
  readonly pitch: number;
  /** pitch * height: the bytes of one picture or frame. */
  readonly byteLength: number;
  /** How long the transition runs, in milliseconds. */
  readonly durationMs: number;
  /** Where the in-order frames and the frames on their own lie in `Segue.module`'s memory. */
  readonly workAddress: number;
  readonly aloneAddress: number;
  /** The outgoing and incoming pictures; the in-order frames start over from the outgoing one. */
  setPictures(from: Pixels, to: Pixels): void;
  /** The next frame in order (times never decrease), built on the frames before it. Alpha 255 at 32 bits. */
  draw<T extends Pixels = Uint8ClampedArray>(timeMs: number, out?: T): T;
  /** The frame at timeMs on its own, at any time, in any order. Alpha 255 at 32 bits. */
  drawAlone<T extends Pixels = Uint8ClampedArray>(timeMs: number, out?: T): T;
  /** Ends the in-order frames with the whole incoming picture. */
  finish<T extends Pixels = Uint8ClampedArray>(out?: T): T;
  /** Frees the transition and its memory. */
  dispose(): void;
}
