// segue-transitions/slideshow: the <segue-slideshow> element.
/// <reference lib="dom" />
import type {
  Easing, LoadOptions, Segue, SlideChangeDetail, SlideTransitionEndDetail, SlideshowClock, SlideshowEffect, SlideshowFit,
} from './index.js';

export type {
  SlideChangeDetail, SlideTransitionEndDetail, SlideshowClock, SlideshowEffect, SlideshowFit,
} from './index.js';

/** `detail` of `error`: a slide that failed to load or decode, or would taint the canvas; it is skipped from then on. */
export interface SlideErrorDetail {
  readonly index: number;
  readonly slide: HTMLImageElement;
  /** One line: why. */
  readonly reason: string;
  /** What the browser threw (a DOMException, e.g. a SecurityError for a picture from another origin without CORS). */
  readonly error: unknown;
}

/** The element's own events (each a CustomEvent that does not bubble). */
export interface SegueSlideshowEventMap {
  slidechange: CustomEvent<SlideChangeDetail>;
  transitionend: CustomEvent<SlideTransitionEndDetail>;
  error: CustomEvent<SlideErrorDetail>;
}

/**
 * <segue-slideshow>: its <img> children are the slides. Each property reflects the
 * attribute of its name (colorSpaceConversion: color-space-conversion).
 */
export class SegueSlideshow extends HTMLElement {
  effect: SlideshowEffect;
  /** The seed of `random`, or null for one chosen when the element was made. */
  seed: number | null;
  /** Milliseconds, or null for each effect's own length. */
  duration: number | null;
  easing: Easing;
  /** Seconds a slide stays before autoplay steps on (3 by default). */
  hold: number;
  autoplay: boolean;
  loop: boolean;
  fit: SlideshowFit;
  /** A CSS colour: around a picture under `contain`, and before the first slide. */
  background: string;
  controls: boolean;
  /** createImageBitmap's colorSpaceConversion for decoding the slides. */
  colorSpaceConversion: 'default' | 'none';
  /** The slide shown or coming in, from 0; -1 before the first is shown. */
  readonly index: number;
  readonly slides: HTMLImageElement[];
  /** Whether it rotates (autoplay or play()), even while it waits for the pointer or focus to leave. */
  readonly playing: boolean;
  /**
   * The time the element draws, in milliseconds (performance.now() by default), read at
   * each frame and each step. A test sets its own before stepping, then redraw()s.
   */
  clock: SlideshowClock;
  /** Each step resolves once its transition (or cut) has begun, or once it is known to do nothing. */
  next(): Promise<void>;
  prev(): Promise<void>;
  /** Rejects with a RangeError for a number that is no slide's. */
  goTo(index: number): Promise<void>;
  play(): void;
  pause(): void;
  /** Draws the frame of the clock's time now, rather than at the next display frame. */
  redraw(): void;

  addEventListener<K extends keyof SegueSlideshowEventMap>(type: K,
    listener: (this: SegueSlideshow, event: SegueSlideshowEventMap[K]) => unknown,
    options?: boolean | AddEventListenerOptions): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject, options?: boolean | AddEventListenerOptions): void;
  removeEventListener<K extends keyof SegueSlideshowEventMap>(type: K,
    listener: (this: SegueSlideshow, event: SegueSlideshowEventMap[K]) => unknown,
    options?: boolean | EventListenerOptions): void;
  removeEventListener(type: string, listener: EventListenerOrEventListenerObject, options?: boolean | EventListenerOptions): void;
}

/** The Segue every element draws with: loaded (with these options) on the first call or need, then the same. */
export function slideshowSegue(options?: LoadOptions): Promise<Segue>;

/** A picture scaled to cover width x height or to fit inside it, centred, as ImageData: what the element hands its transitions. */
export function fitPicture(source: CanvasImageSource & { width: number; height: number }, width: number, height: number,
  options?: { fit?: SlideshowFit; background?: string }): ImageData;

/** The canvas's size for an element of that CSS size: times the pixel ratio up to 2, then at most 4096 a side. */
export function canvasSize(cssWidth: number, cssHeight: number, pixelRatio: number): { width: number; height: number };

declare global {
  interface HTMLElementTagNameMap {
    'segue-slideshow': SegueSlideshow;
  }
}
