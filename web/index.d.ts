// segue-transitions: libsegue's picture transitions in WebAssembly.

// The effects' names and the statuses, written by the build from the library itself
// (web/write-types.mjs).
import type { EffectName, StatusTable } from './dist/library.js';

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
  /**
   * Where the default comes from: `default` itself ('value'), or the width or height of
   * the pictures drawn (then `default` is 0). A number for a source this module does not name.
   */
  readonly defaultSource: DefaultSource | number;
  /** How an editor shows the parameter, as a position from 0 to 1. */
  readonly editor: EditorMapping;
  /** The group of parameters given together as one setting (e.g. "rect"), or null. */
  readonly group: string | null;
  /** One line for the whole group, or null. */
  readonly groupMeaning: string | null;
  /** In a group: the member this one must exceed for the group to hold anything, or null. */
  readonly exceeds: string | null;
}

/** segue_default_source: SEGUE_DEFAULT_PICTURE_WIDTH as 'pictureWidth'. */
export type DefaultSource = 'value' | 'pictureWidth' | 'pictureHeight';

/**
 * segue_editor_scale: how a position v from 0 to 1 gives the value. 'hidden': not shown (a
 * duration, which an editor's timeline sets); 'geometric': min * (max / min)^v, rounded;
 * 'fractionOfWidth' / 'fractionOfHeight': v times the picture's width or height, rounded
 * down; 'flag': 1 from v = 0.5 on, else 0.
 */
export type EditorScale = 'hidden' | 'geometric' | 'fractionOfWidth' | 'fractionOfHeight' | 'flag';

export interface EditorMapping {
  /** A number for a scale this module does not name. */
  readonly scale: EditorScale | number;
  /** The position, 0 to 1, that stands for the default. */
  readonly default: number;
  /** One line: what the position means. */
  readonly meaning: string;
}

export interface EffectInfo {
  /** One of the EffectName names. */
  readonly name: string;
  readonly description: string;
  /** One line on how the effect's plug-in packs the parameters into param1 and param2. */
  readonly packing: string;
  readonly parameters: readonly ParameterInfo[];
}

/** param1 and param2 of a CGEffect call of the effect's plug-in. */
export interface PackedParams {
  readonly param1: number;
  readonly param2: number;
}

/** libsegue's statuses (segue_status) by their names less SEGUE_, as the library names them. */
export type { StatusTable };

export type StatusName = keyof StatusTable;

/**
 * The statuses' numbers, from the WebAssembly module: filled and frozen when the first
 * Segue is loaded (loadSegue), empty before.
 */
export const Status: StatusTable;

export type { EffectName };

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
  /** The timing curve, as Transition.setEasing takes it; linear when left out. */
  easing?: Easing | null;
}

/**
 * A timing curve as CSS easing text: one of `Segue.easings` ('linear', 'ease', 'ease-in',
 * 'ease-out', 'ease-in-out', 'step-start', 'step-end'), 'cubic-bezier(x1, y1, x2, y2)' or
 * 'steps(n)' / 'steps(n, jump-start|jump-end|jump-none|jump-both|start|end)'. Only curves
 * that never go back in time are taken.
 */
export type Easing = string;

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
  /** libsegue's segue_status: compare it with `Status`, e.g. Status.ERROR_SIZE. */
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
  /** The same object as the exported Status. */
  readonly Status: StatusTable;
  /** The named timing curves, 'linear' first. */
  readonly easings: readonly string[];
  /**
   * The millisecond whose frame time t shows in a transition of durationMs under the curve
   * (null is linear). A refused curve throws SegueError with Status.ERROR_EASING.
   */
  easingTime(curve: Easing | null, durationMs: number, t: number): number;
  /** Why the library refuses the curve, in one line, or null when it takes it. */
  easingProblem(curve: Easing | null): string | null;
  /**
   * The Emscripten module: libsegue's C functions as _segue_*, with _malloc, _free, HEAPU8
   * and _segue_web_heap_in_use() (the bytes malloc has handed out and not had back).
   */
  readonly module: any;
  /** Each parameter's value for pictures of that size, `parameters` set over the defaults. */
  parameters(effect: EffectName | number, width: number, height: number, parameters?: Parameters): Record<string, number>;
  /**
   * param1 and param2 as a CGEffect call of the effect's plug-in takes them, `parameters` over
   * the defaults for that size. What they cannot carry throws a SegueError with
   * Status.ERROR_NOT_PACKABLE whose message names the parameter.
   */
  packedParams(effect: EffectName | number, width: number, height: number, parameters?: Parameters): PackedParams;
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
  /**
   * The timing curve of the frames from now on (null is linear): time t shows the frame at
   * segue.easingTime(curve, durationMs, t). A refused curve throws SegueError with
   * Status.ERROR_EASING, its message ending with the library's reason; the curve stays as it was.
   */
  setEasing(curve: Easing | null): void;
  /** The timing curve in the library's spelling, e.g. 'ease-in' or 'steps(4, jump-start)'. */
  readonly easing: string;
  /** Ends the in-order frames with the whole incoming picture. */
  finish<T extends Pixels = Uint8ClampedArray>(out?: T): T;
  /** Frees the transition and its memory. */
  dispose(): void;
}

// ---- <segue-slideshow> ---------------------------------------------------------------
// The element itself is declared in slideshow.d.ts (segue-transitions/slideshow), which
// needs the DOM's types; what follows needs none.

/**
 * How a <segue-slideshow> picks the effect that brings slide i in: an effect's name, names
 * apart by commas (slide i takes name i modulo their count), 'cycle' (the library's effects
 * in turn, by the same rule) or 'random' (one for each slide from `seed`, the same every
 * time for the same seed). A slide's data-effect takes any of these too.
 */
export type SlideshowEffect = EffectName | 'cycle' | 'random' | string;

/** `fit`: scaled to cover the canvas (cut at two edges) or to fit inside it (`background` around). */
export type SlideshowFit = 'cover' | 'contain';

/** `detail` of `slidechange`, sent as a step begins: the slides' numbers, from 0 (`from` -1 for none). */
export interface SlideChangeDetail {
  readonly from: number;
  readonly to: number;
}

/**
 * `detail` of the element's `transitionend`: `completed` is true when the transition played
 * to its end, false when a step, a resize the library refused, or reduced motion ended it
 * at once on its incoming picture. (A CustomEvent, unlike CSS's TransitionEvent.)
 */
export interface SlideTransitionEndDetail {
  readonly from: number;
  readonly to: number;
  readonly completed: boolean;
}

/** The element's test clock: the time it draws, in milliseconds. */
export type SlideshowClock = () => number;
