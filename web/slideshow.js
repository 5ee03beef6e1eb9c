// segue-transitions/slideshow: the <segue-slideshow> element, a slideshow whose steps are
// libsegue's transitions, drawn on the CPU into a canvas.
//
//     <script type="module">import 'segue-transitions/slideshow';</script>
//     <segue-slideshow effect="cycle" controls loop aria-label="Holiday">
//       <img src="a.jpg" alt="The harbour at dawn">
//       <img src="b.jpg" alt="Boats" data-effect="ripple">
//     </segue-slideshow>
//
// Every frame is a frame on its own (drawAlone) at the time the element's clock reads, so
// what is on the canvas never depends on which frames were drawn before: a resize, a
// hidden tab or a slow frame changes nothing but which frames are shown. The module
// imports in node too (there it defines nothing), so that pages rendered on a server may
// import it.
import { loadSegue } from './index.js';

const MAX_PIXEL_RATIO = 2;
const MAX_SIDE = 4096;
const MAX_DECODED = 3;     // the pictures of a transition and the one ahead of it
const SWIPE_MIN_PX = 40;   // CSS pixels a pointer travels across for a swipe
const DEFAULT_HOLD_S = 3;

let sharedSegue = null;

/**
 * The Segue that every <segue-slideshow> draws with: loaded with loadSegue(options) on the
 * first call (or the first element's need), the same promise after that. A page that uses
 * the library itself as well can share its memory with the elements this way.
 */
export function slideshowSegue(options) {
  sharedSegue ??= loadSegue(options);
  return sharedSegue;
}

/**
 * A picture (ImageBitmap, canvas, image) scaled to cover width x height or to fit inside
 * it (`contain`, the rest filled with `background`, a CSS colour), centred, as ImageData:
 * the pictures a <segue-slideshow> hands its transitions.
 */
export function fitPicture(source, width, height, { fit = 'cover', background = 'black' } = {}) {
  const context = scratchContext(width, height);
  context.fillStyle = 'black';
  context.fillStyle = background;  // a colour the canvas cannot read leaves black
  context.fillRect(0, 0, width, height);
  const scale = (fit === 'contain' ? Math.min : Math.max)(width / source.width, height / source.height);
  const w = source.width * scale;
  const h = source.height * scale;
  context.imageSmoothingQuality = 'high';
  context.drawImage(source, (width - w) / 2, (height - h) / 2, w, h);
  return context.getImageData(0, 0, width, height);
}

// A 2D context to draw and read back pixels in, off the page: an OffscreenCanvas's where
// the engine has one, else a detached canvas's.
function scratchContext(width, height) {
  const canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(width, height)
    : Object.assign(document.createElement('canvas'), { width, height });
  return canvas.getContext('2d', { willReadFrequently: true });
}

/**
 * The canvas's size for an element of cssWidth x cssHeight CSS pixels: times the device's
 * pixel ratio up to 2, then scaled down, as a whole, to at most 4096 pixels a side.
 */
export function canvasSize(cssWidth, cssHeight, pixelRatio) {
  const ratio = Math.min(Math.max(pixelRatio || 1, 0), MAX_PIXEL_RATIO);
  let width = Math.round(cssWidth * ratio);
  let height = Math.round(cssHeight * ratio);
  const longest = Math.max(width, height);
  if (longest > MAX_SIDE) {
    width = Math.min(MAX_SIDE, Math.round(width * MAX_SIDE / longest));
    height = Math.min(MAX_SIDE, Math.round(height * MAX_SIDE / longest));
  }
  return { width: Math.max(width, 0), height: Math.max(height, 0) };
}

// A whole number from the seed and a slide's number, spread over 32 bits, so that a
// seeded `random` gives each slide the same effect every time.
function mix(seed, index) {
  let x = (Math.imul(seed >>> 0, 0x9e3779b1) ^ Math.imul(index + 1, 0x85ebca6b)) >>> 0;
  x ^= x >>> 16;
  x = Math.imul(x, 0x7feb352d) >>> 0;
  x ^= x >>> 15;
  x = Math.imul(x, 0x846ca68b) >>> 0;
  return (x ^ (x >>> 16)) >>> 0;
}

// The effect's duration parameter: the one in milliseconds that editors leave to their
// own timeline. The ripple has none (its length is its own).
function durationParameter(info) {
  return info.parameters.find((p) => p.unit === 'ms' && p.editor.scale === 'hidden') ?? null;
}

const STYLE = `
:host { display: block; position: relative; aspect-ratio: 16 / 9; overflow: hidden; touch-action: pan-y;
  background: var(--segue-background, #000); contain: content; }
:host([hidden]) { display: none; }
canvas { position: absolute; inset: 0; width: 100%; height: 100%; display: block; }
button { position: absolute; font: 600 18px/1 system-ui, sans-serif; color: #fff; background: rgba(0, 0, 0, 0.6);
  border: 1px solid rgba(255, 255, 255, 0.7); border-radius: 4px; min-width: 2.4em; min-height: 2.4em; cursor: pointer; }
button:hover { background: rgba(0, 0, 0, 0.8); }
button:focus-visible { outline: 3px solid #fff; outline-offset: 2px; box-shadow: 0 0 0 5px #000; }
[hidden] { display: none !important; }
.prev { left: 8px; top: 50%; transform: translateY(-50%); }
.next { right: 8px; top: 50%; transform: translateY(-50%); }
.rotation { left: 8px; bottom: 8px; font-size: 14px; }
.position { position: absolute; right: 8px; bottom: 8px; padding: 3px 8px; border-radius: 4px; color: #fff;
  background: rgba(0, 0, 0, 0.6); font: 13px/1.3 system-ui, sans-serif; font-variant-numeric: tabular-nums; }
.live { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); white-space: nowrap; }
`;

const Base = globalThis.HTMLElement ?? class {};

// What an attribute left out means.
const DEFAULTS = { effect: 'cycle', easing: 'linear', background: 'black' };

/**
 * <segue-slideshow>: its <img> children are the slides. See README.md for its attributes,
 * methods and events.
 */
export class SegueSlideshow extends Base {
  static get observedAttributes() {
    return ['effect', 'seed', 'duration', 'easing', 'hold', 'autoplay', 'loop', 'fit', 'background', 'controls',
      'color-space-conversion'];
  }

  /**
   * The time the element draws, in milliseconds, read at every frame and at every step: a
   * test sets its own clock here (before stepping) and calls redraw() to draw at once.
   */
  clock = () => performance.now();

  #segue = null;
  #ready = null;
  #slides = [];          // the <img> children, in order
  #shown = -1;           // the slide on the canvas, or coming in by the running transition
  #heading = -1;         // the slide a step is decoding its way to, or -1
  #direction = 1;        // of the last step: the slide ahead is decoded in this direction
  #run = null;           // the running transition
  #stepToken = 0;
  #decoded = new Map();  // img -> { promise, bitmap } of the pictures decoded or being decoded
  #fitted = new Map();   // img -> ImageData at the canvas's size
  #failed = new WeakSet();
  #warned = new Set();
  #canvas;
  #context;
  #frame = null;         // ImageData the frames are drawn into
  #live;
  #position;
  #buttons;
  #cssSize = { width: 0, height: 0 };
  #frameRequest = 0;
  #playing = false;      // rotation on (autoplay, or play())
  #holdTimer = 0;
  #hovered = false;
  #focused = false;
  #onScreen = true;
  #pointer = null;
  #reducedMotion = null; // the media query
  #pixelRatioQuery = null;
  #observers = [];
  #connected = false;

  constructor() {
    super();
    const root = this.attachShadow({ mode: 'open' });
    const style = document.createElement('style');
    style.textContent = STYLE;
    this.#canvas = document.createElement('canvas');
    this.#canvas.setAttribute('part', 'canvas');
    this.#canvas.setAttribute('role', 'img');
    this.#canvas.width = this.#canvas.height = 0;
    this.#context = this.#canvas.getContext('2d');
    const button = (name, label, text, action) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = name;
      b.setAttribute('part', name);
      b.setAttribute('aria-label', label);
      b.textContent = text;
      b.addEventListener('click', action);
      return b;
    };
    this.#buttons = {
      prev: button('prev', 'Previous slide', '\u2039', () => this.prev()),
      next: button('next', 'Next slide', '\u203a', () => this.next()),
      rotation: button('rotation', 'Pause the slideshow', '\u275a\u275a', () => (this.#playing ? this.pause() : this.play())),
    };
    this.#position = document.createElement('span');
    this.#position.className = 'position';
    this.#position.setAttribute('part', 'position');
    this.#live = document.createElement('div');
    this.#live.className = 'live';
    this.#live.setAttribute('aria-live', 'polite');
    this.#live.setAttribute('aria-atomic', 'true');
    root.append(style, this.#canvas, this.#buttons.prev, this.#buttons.next, this.#buttons.rotation, this.#position,
      this.#live);
    this.addEventListener('keydown', (event) => this.#onKey(event));
    this.addEventListener('pointerenter', () => { this.#hovered = true; this.#updateRotation(); });
    this.addEventListener('pointerleave', () => { this.#hovered = false; this.#updateRotation(); });
    this.addEventListener('focusin', () => { this.#focused = true; this.#updateRotation(); });
    this.addEventListener('focusout', (event) => {
      if (!this.contains(event.relatedTarget) && !this.shadowRoot.contains(event.relatedTarget)) {
        this.#focused = false;
        this.#updateRotation();
      }
    });
    this.#canvas.addEventListener('pointerdown', (event) => this.#onPointerDown(event));
    this.#canvas.addEventListener('pointerup', (event) => this.#onPointerUp(event));
    this.#canvas.addEventListener('pointercancel', () => { this.#pointer = null; });
  }

  // ---- Attributes and properties ----------------------------------------------------

  get effect() { return this.getAttribute('effect') ?? DEFAULTS.effect; }
  set effect(value) { this.setAttribute('effect', value); }
  get easing() { return this.getAttribute('easing') ?? DEFAULTS.easing; }
  set easing(value) { this.setAttribute('easing', value); }
  get fit() { return this.getAttribute('fit') === 'contain' ? 'contain' : 'cover'; }
  set fit(value) { this.setAttribute('fit', value); }
  get background() { return this.getAttribute('background') ?? DEFAULTS.background; }
  set background(value) { this.setAttribute('background', value); }
  get colorSpaceConversion() { return this.getAttribute('color-space-conversion') === 'none' ? 'none' : 'default'; }
  set colorSpaceConversion(value) { this.setAttribute('color-space-conversion', value); }
  /** The seed of `random`; null when not given (then one chosen when the element was made). */
  get seed() { return this.#number('seed'); }
  set seed(value) { this.#setNumber('seed', value); }
  /** Milliseconds, or null for each effect's own. */
  get duration() { return this.#number('duration'); }
  set duration(value) { this.#setNumber('duration', value); }
  /** Seconds a slide stays before autoplay steps on. */
  get hold() { return this.#number('hold') ?? DEFAULT_HOLD_S; }
  set hold(value) { this.#setNumber('hold', value); }
  get autoplay() { return this.hasAttribute('autoplay'); }
  set autoplay(value) { this.toggleAttribute('autoplay', Boolean(value)); }
  get loop() { return this.hasAttribute('loop'); }
  set loop(value) { this.toggleAttribute('loop', Boolean(value)); }
  get controls() { return this.hasAttribute('controls'); }
  set controls(value) { this.toggleAttribute('controls', Boolean(value)); }

  /** The slide shown (or coming in), from 0; -1 before the first is shown. */
  get index() { return this.#shown; }
  /** The slides: the <img> children. */
  get slides() { return [...this.#slides]; }
  /** Whether it rotates (autoplay or play()), even while hovered or focused. */
  get playing() { return this.#playing; }

  #number(name) {
    const text = this.getAttribute(name);
    if (text === null || text.trim() === '') return null;
    const value = Number(text);
    return Number.isFinite(value) && value >= 0 ? value : null;
  }

  #setNumber(name, value) {
    if (value === null || value === undefined) this.removeAttribute(name);
    else this.setAttribute(name, String(value));
  }

  #randomSeed = (Math.random() * 4294967296) >>> 0;

  attributeChangedCallback(name, oldValue, newValue) {
    if (!this.#connected || oldValue === newValue) return;
    if (name === 'fit' || name === 'background') {
      this.#refit();
    } else if (name === 'color-space-conversion') {
      // Every picture decoded anew; the one shown at once, as it is.
      this.#endRun(false);
      for (const img of [...this.#decoded.keys()]) this.#forget(img);
      if (this.#shown !== -1) this.#step(this.#shown, this.#direction, { first: true });
    } else if (name === 'controls') {
      this.#updateControls();
    } else if (name === 'autoplay') {
      if (this.autoplay && !this.#reduced()) this.play();
      else if (!this.autoplay) this.pause();
      this.#updateControls();
    } else if (name === 'hold') {
      this.#scheduleHold();
    }
  }

  // ---- Life ---------------------------------------------------------------------------

  connectedCallback() {
    this.#connected = true;
    for (const name of ['effect', 'seed', 'duration', 'easing', 'hold', 'autoplay', 'loop', 'fit', 'background',
      'controls', 'colorSpaceConversion']) {
      // A property set before the element was defined shadows the class's own.
      if (Object.prototype.hasOwnProperty.call(this, name)) {
        const value = this[name];
        delete this[name];
        this[name] = value;
      }
    }
    if (!this.hasAttribute('role')) this.setAttribute('role', 'region');
    if (!this.hasAttribute('aria-roledescription')) this.setAttribute('aria-roledescription', 'carousel');
    if (!this.hasAttribute('tabindex')) this.tabIndex = 0;
    this.#reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
    this.#reducedMotion.addEventListener('change', this.#onReducedMotion);
    document.addEventListener('visibilitychange', this.#onVisibility);
    window.addEventListener('resize', this.#onPixelRatio);
    const resize = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1].contentBoxSize?.[0];
      const rect = entries[entries.length - 1].contentRect;
      this.#cssSize = box ? { width: box.inlineSize, height: box.blockSize } : { width: rect.width, height: rect.height };
      this.#resize();
    });
    try {
      // Its device pixels change with the pixel ratio too, where the engine counts them.
      resize.observe(this, { box: 'device-pixel-content-box' });
    } catch {
      resize.observe(this);
    }
    const visible = new IntersectionObserver((entries) => {
      this.#onScreen = entries[entries.length - 1].isIntersecting;
      this.#updateRotation();
      this.#wantFrame();
    });
    visible.observe(this);
    const children = new MutationObserver(() => this.#readSlides());
    children.observe(this, { childList: true });
    this.#observers = [resize, visible, children];
    this.#watchPixelRatio();
    this.#ready ??= slideshowSegue().then((segue) => { this.#segue = segue; });
    this.#playing = this.autoplay && !this.#reduced();
    const shown = this.#slides[this.#shown];
    this.#readSlides();  // shows the first, if none is shown yet
    if (shown && this.#shown !== -1 && shown === this.#slides[this.#shown]) {
      this.#step(this.#shown, this.#direction, { first: true });  // back on the page
    }
    this.#updateControls();
    this.#wantFrame();
  }

  disconnectedCallback() {
    this.#connected = false;
    for (const observer of this.#observers) observer.disconnect();
    this.#observers = [];
    this.#reducedMotion?.removeEventListener('change', this.#onReducedMotion);
    this.#pixelRatioQuery?.removeEventListener('change', this.#onPixelRatio);
    document.removeEventListener('visibilitychange', this.#onVisibility);
    window.removeEventListener('resize', this.#onPixelRatio);
    clearTimeout(this.#holdTimer);
    this.#holdTimer = 0;
    if (this.#frameRequest) cancelAnimationFrame(this.#frameRequest);
    this.#frameRequest = 0;
    this.#endRun(false);
    ++this.#stepToken;  // a step under way does not begin
    this.#heading = -1;
    // Off the page its pictures are closed; back on it, the slide shown is decoded anew.
    for (const img of [...this.#decoded.keys()]) this.#forget(img);
  }

  #readSlides() {
    const shownImg = this.#slides[this.#shown];
    this.#slides = [...this.children].filter((child) => child instanceof HTMLImageElement);
    for (const img of [...this.#decoded.keys()]) if (!this.#slides.includes(img)) this.#forget(img);
    if (this.#shown === -1) {
      if (this.#connected) this.#showFirst();
      return;
    }
    const at = this.#slides.indexOf(shownImg);
    if (at !== -1) {
      if (this.#run) {
        this.#run.to = at;
        this.#run.from = this.#slides.indexOf(this.#run.fromImg);
      }
      this.#shown = at;
      this.#updateControls();
    } else {
      this.#endRun(false);
      this.#shown = -1;
      this.#showFirst();
    }
  }

  #showFirst() {
    const first = this.#slides.findIndex((img) => !this.#failed.has(img));
    if (first === -1) {
      this.#drawRest();
      return;
    }
    this.#step(first, 1, { first: true });
  }

  // ---- Steps ----------------------------------------------------------------------------

  /** Steps to the next slide (the first after the last with `loop`). Resolves once it has begun. */
  next() { return this.#step(this.#neighbour(this.#from(), 1), 1); }

  /** Steps to the slide before (the last before the first with `loop`). */
  prev() { return this.#step(this.#neighbour(this.#from(), -1), -1); }

  /** Steps to slide i (from 0). */
  goTo(i) {
    const index = Math.trunc(Number(i));
    if (!Number.isInteger(index) || index < 0 || index >= this.#slides.length) {
      return Promise.reject(new RangeError(`there is no slide ${i}: the slideshow has ${this.#slides.length}`));
    }
    const from = this.#from();
    return this.#step(index, index < from ? -1 : 1);
  }

  /** Starts the rotation: a step every `hold` seconds (cuts under reduced motion). */
  play() {
    this.#playing = true;
    this.#updateRotation();
    this.#updateControls();
  }

  /** Stops the rotation. */
  pause() {
    this.#playing = false;
    this.#updateRotation();
    this.#updateControls();
  }

  /** Draws the frame of the clock's time now (a test's clock, say), not at the next display frame. */
  redraw() { this.#draw(); }

  // Where a step starts from: the slide a step is on its way to, else the one shown.
  #from() { return this.#heading !== -1 ? this.#heading : this.#shown; }

  // A step to slide `index`, skipping the ones that fail in `direction`. A step during a
  // transition ends it at once on its incoming picture, then starts its own; a step taken
  // over by a later one before its picture was decoded does nothing.
  async #step(index, direction, { first = false } = {}) {
    const token = ++this.#stepToken;
    if (!this.#segue) await this.#ready;
    if (token !== this.#stepToken || !this.#connected) return;
    if (index === -1 || (index === this.#shown && this.#heading === -1 && !first)) return;
    this.#endRun(false);
    this.#direction = direction;
    let target = index;
    for (;;) {
      this.#heading = target;
      this.#prune();
      const picture = await this.#decode(this.#slides[target]);
      if (token !== this.#stepToken) return;
      if (picture !== null) break;
      target = this.#neighbour(target, direction);
      if (target === -1 || target === this.#shown) {
        this.#heading = -1;
        if (this.#shown === -1) this.#drawRest();
        return;
      }
    }
    this.#heading = -1;
    this.#begin(target, { first });
  }

  // The slide after `index` in `direction` that has not failed, or -1 (past an end
  // without `loop`, or none left).
  #neighbour(index, direction) {
    const count = this.#slides.length;
    let at = index;
    for (let tried = 0; tried < count; ++tried) {
      at += direction;
      if (at < 0 || at >= count) {
        if (!this.loop) return -1;
        at = (at + count) % count;
      }
      if (!this.#failed.has(this.#slides[at])) return at;
    }
    return -1;
  }

  // The transition (or cut) from the slide shown to slide `to`, whose picture is decoded.
  #begin(to, { first }) {
    const from = this.#shown;
    const fromImg = this.#slides[from] ?? null;
    const toImg = this.#slides[to];
    this.#shown = to;
    this.#updateControls();
    this.#announce(toImg, first);
    const size = this.#canvas;
    const cut = first || from === -1 || this.#reduced() || size.width === 0 || size.height === 0;
    if (!cut) {
      const settings = this.#settingsFor(to);
      const transition = this.#makeTransition(settings, fromImg, toImg);
      if (transition) {
        this.#run = { from, to, fromImg, toImg, settings, transition, start: this.clock(),
          durationMs: settings.durationMs ?? transition.durationMs };
      }
    }
    if (!first) this.#dispatch('slidechange', { from, to });
    this.#prune();
    if (this.#run) this.#draw();
    else this.#drawRest();
    this.#wantFrame();
    this.#decodeAhead();
    this.#scheduleHold();
  }

  // The effect, parameters, timing curve and length of the transition that brings slide
  // `index` in: its own data-effect, data-duration and data-easing, else the element's.
  #settingsFor(index) {
    const img = this.#slides[index];
    const effects = this.#segue.effects;
    const asked = (img.dataset.effect ?? this.effect).trim();
    let effect;
    if (asked === 'cycle') effect = effects[index % effects.length].name;
    else if (asked === 'random') effect = effects[mix(this.seed ?? this.#randomSeed, index) % effects.length].name;
    else {
      const names = asked.split(',').map((name) => name.trim()).filter((name) => name !== '');
      effect = names.length === 0 ? effects[0].name : names[index % names.length];
    }
    const durationText = img.dataset.duration;
    const asNumber = durationText === undefined || durationText.trim() === '' ? NaN : Number(durationText);
    const duration = Number.isFinite(asNumber) && asNumber >= 0 ? Math.round(asNumber) : this.duration;
    const easing = (img.dataset.easing ?? this.easing).trim() || 'linear';
    const info = effects.find((e) => e.name === effect);
    const parameter = info ? durationParameter(info) : null;
    const parameters = parameter && duration !== null ? { [parameter.name]: Math.round(duration) } : {};
    // Without a duration parameter the effect's own frames play over the duration asked.
    return { effect, parameters, easing, durationMs: parameter || duration === null ? null : Math.round(duration) };
  }

  // A transition at the canvas's size from one slide's picture to another's, or null (and
  // one console warning for each refusal) when the library refuses it: then a cut.
  #makeTransition(settings, fromImg, toImg) {
    const from = this.#fittedPicture(fromImg);
    const to = this.#fittedPicture(toImg);
    if (!from || !to) return null;
    let transition = null;
    try {
      transition = this.#segue.createTransition(settings.effect, {
        width: this.#canvas.width, height: this.#canvas.height, parameters: settings.parameters, easing: settings.easing,
      });
      transition.setPictures(from, to);
      return transition;
    } catch (error) {
      transition?.dispose();
      this.#warnOnce(`segue-slideshow: ${settings.effect} at ${this.#canvas.width}x${this.#canvas.height} ` +
        `(easing ${settings.easing}): ${error.message}; the slide is shown without a transition`);
      return null;
    }
  }

  // Ends the running transition at once on its incoming picture.
  #endRun(completed) {
    const run = this.#run;
    if (!run) return;
    this.#run = null;
    run.transition.dispose();
    this.#drawRest();
    this.#prune();
    this.#dispatch('transitionend', { from: run.from, to: run.to, completed });
    this.#scheduleHold();
  }

  // ---- Pictures ---------------------------------------------------------------------------

  // Resolves to the slide's decoded picture, or null for one that failed (skipped from
  // then on, with an `error` event and one console warning).
  #decode(img) {
    let entry = this.#decoded.get(img);
    if (!entry) {
      entry = { promise: null, bitmap: null };
      entry.promise = this.#decodeOnce(img).then((bitmap) => {
        if (this.#decoded.get(img) !== entry) {
          bitmap?.close();
          return null;
        }
        entry.bitmap = bitmap;
        if (bitmap === null) this.#decoded.delete(img);
        this.#prune();
        return bitmap;
      });
      this.#decoded.set(img, entry);
    }
    return entry.promise;
  }

  async #decodeOnce(img) {
    if (this.#failed.has(img)) return null;
    let bitmap = null;
    try {
      if (img.loading === 'lazy') img.loading = 'eager';  // slides are not on screen: lazy ones would never load
      await img.decode();
      bitmap = await createImageBitmap(img, { colorSpaceConversion: this.colorSpaceConversion });
      checkReadable(bitmap);
      return bitmap;
    } catch (error) {
      bitmap?.close();
      this.#fail(img, error);
      return null;
    }
  }

  #fail(img, error) {
    if (this.#failed.has(img)) return;
    this.#failed.add(img);
    const index = this.#slides.indexOf(img);
    const reason = error?.name === 'SecurityError'
      ? 'it comes from another origin without CORS, and would taint the canvas'
      : 'it could not be loaded or decoded';
    console.warn(`segue-slideshow: slide ${index} (${img.currentSrc || img.src}) is skipped: ${reason}`);
    this.#dispatch('error', { index, slide: img, reason, error });
  }

  // The slide's picture fitted to the canvas, or null while it is not decoded.
  #fittedPicture(img) {
    if (!img) return null;
    let picture = this.#fitted.get(img);
    if (picture) return picture;
    const bitmap = this.#decoded.get(img)?.bitmap;
    if (!bitmap || this.#canvas.width === 0 || this.#canvas.height === 0) return null;
    try {
      picture = fitPicture(bitmap, this.#canvas.width, this.#canvas.height, { fit: this.fit, background: this.background });
    } catch (error) {
      this.#forget(img);
      this.#fail(img, error);
      return null;
    }
    this.#fitted.set(img, picture);
    return picture;
  }

  // The slide ahead in the direction of travel, decoded before it is needed.
  #decodeAhead() {
    const ahead = this.#aheadImg();
    if (ahead) this.#decode(ahead).then(() => this.#fittedPictureIfKept(ahead));
  }

  #fittedPictureIfKept(img) {
    if (this.#kept().has(img)) this.#fittedPicture(img);
  }

  #aheadImg() {
    if (this.#shown === -1 || this.#heading !== -1) return null;
    const ahead = this.#neighbour(this.#shown, this.#direction);
    return ahead === -1 || ahead === this.#shown ? null : this.#slides[ahead];
  }

  // The pictures still needed: those of the running transition, the one a step heads to
  // and the one ahead; at most three.
  #kept() {
    const kept = new Set();
    if (this.#run) kept.add(this.#run.fromImg);
    if (this.#shown !== -1) kept.add(this.#slides[this.#shown]);
    if (this.#heading !== -1) kept.add(this.#slides[this.#heading]);
    else if (kept.size < MAX_DECODED) {
      const ahead = this.#aheadImg();
      if (ahead) kept.add(ahead);
    }
    return kept;
  }

  // Closes the pictures no longer needed.
  #prune() {
    const kept = this.#kept();
    for (const img of [...this.#decoded.keys()]) if (!kept.has(img)) this.#forget(img);
    for (const img of [...this.#fitted.keys()]) if (!kept.has(img)) this.#fitted.delete(img);
  }

  #forget(img) {
    const entry = this.#decoded.get(img);
    this.#decoded.delete(img);
    this.#fitted.delete(img);
    entry?.bitmap?.close();
  }

  // ---- Drawing ------------------------------------------------------------------------------

  #canDraw() {
    return this.#connected && this.#onScreen && document.visibilityState !== 'hidden' &&
      this.#canvas.width > 0 && this.#canvas.height > 0;
  }

  #wantFrame() {
    if (this.#frameRequest === 0 && this.#canDraw()) {
      this.#frameRequest = requestAnimationFrame(() => {
        this.#frameRequest = 0;
        this.#draw();
        if (this.#run) this.#wantFrame();
      });
    }
  }

  // The frame of the clock's time: the running transition's frame on its own, or the
  // slide shown once it has ended.
  #draw() {
    const run = this.#run;
    if (!run) {
      this.#drawRest();
      return;
    }
    const elapsed = Math.max(0, this.clock() - run.start);
    if (elapsed >= run.durationMs) {
      this.#endRun(true);
      return;
    }
    if (!this.#canDraw()) return;
    const own = run.transition.durationMs;
    const time = own === run.durationMs ? Math.floor(elapsed) : Math.floor(elapsed * own / run.durationMs);
    run.transition.drawAlone(time, this.#frame);
    this.#context.putImageData(this.#frame, 0, 0);
  }

  // The slide shown, whole (or the background before any).
  #drawRest() {
    if (!this.#canDraw()) return;
    const picture = this.#fittedPicture(this.#slides[this.#shown]);
    if (picture) {
      this.#context.putImageData(picture, 0, 0);
    } else {
      this.#context.fillStyle = 'black';
      this.#context.fillStyle = this.background;
      this.#context.fillRect(0, 0, this.#canvas.width, this.#canvas.height);
    }
  }

  // A new size: the canvas, the fitted pictures and the running transition anew, carried
  // on from the same time.
  #resize() {
    const { width, height } = canvasSize(this.#cssSize.width, this.#cssSize.height, devicePixelRatio);
    if (width === this.#canvas.width && height === this.#canvas.height) return;
    this.#canvas.width = width;
    this.#canvas.height = height;
    this.#frame = width > 0 && height > 0 ? new ImageData(width, height) : null;
    this.#refit();
  }

  #refit() {
    this.#fitted.clear();
    const run = this.#run;
    if (run) {
      run.transition.dispose();
      const transition = this.#makeTransition(run.settings, run.fromImg, run.toImg);
      if (transition) {
        run.transition = transition;
      } else {
        this.#run = null;
        this.#dispatch('transitionend', { from: run.from, to: run.to, completed: false });
      }
    }
    this.#draw();
    this.#wantFrame();
  }

  #watchPixelRatio() {
    this.#pixelRatioQuery?.removeEventListener('change', this.#onPixelRatio);
    this.#pixelRatioQuery = matchMedia(`(resolution: ${devicePixelRatio}dppx)`);
    this.#pixelRatioQuery.addEventListener('change', this.#onPixelRatio);
  }

  // A new device pixel ratio (zoom, another screen): the media query's change, or the
  // window's resize where an emulated ratio sends only that.
  #onPixelRatio = () => {
    if (!this.#connected) return;
    this.#watchPixelRatio();
    this.#resize();
  };

  // ---- Rotation ----------------------------------------------------------------------------

  #reduced() { return Boolean(this.#reducedMotion?.matches); }

  #onReducedMotion = () => {
    if (this.#reduced()) {
      this.pause();
      this.#endRun(false);
    }
  };

  #onVisibility = () => {
    this.#updateRotation();
    this.#wantFrame();
  };

  // Rotation waits while the element is hovered, has focus, or is not seen.
  #rotating() {
    return this.#playing && !this.#hovered && !this.#focused && this.#onScreen && document.visibilityState !== 'hidden';
  }

  #updateRotation() {
    this.#live.setAttribute('aria-live', this.#playing ? 'off' : 'polite');
    this.#scheduleHold();
  }

  #scheduleHold() {
    clearTimeout(this.#holdTimer);
    this.#holdTimer = 0;
    if (!this.#connected || !this.#rotating() || this.#run || this.#heading !== -1 || this.#shown === -1) return;
    this.#holdTimer = setTimeout(() => {
      this.#holdTimer = 0;
      const next = this.#neighbour(this.#shown, 1);
      if (next === -1) this.pause();
      else this.#step(next, 1);
    }, this.hold * 1000);
  }

  // ---- Controls, input, announcements --------------------------------------------------

  #updateControls() {
    const withControls = this.controls;
    this.#buttons.prev.hidden = !withControls;
    this.#buttons.next.hidden = !withControls;
    this.#position.hidden = !withControls || this.#slides.length === 0;
    this.#position.textContent = this.#shown === -1 ? '' : `${this.#shown + 1} / ${this.#slides.length}`;
    const rotation = this.#buttons.rotation;
    rotation.hidden = !(this.autoplay || this.#playing);
    rotation.setAttribute('aria-label', this.#playing ? 'Pause the slideshow' : 'Play the slideshow');
    rotation.textContent = this.#playing ? '\u275a\u275a' : '\u25b6';
    const img = this.#slides[this.#shown];
    if (img) this.#canvas.setAttribute('aria-label', img.alt);
    else this.#canvas.removeAttribute('aria-label');
  }

  // The slide's alt text into the live region (polite; off while rotating).
  #announce(img, first) {
    const index = this.#slides.indexOf(img);
    const text = img.alt.trim() || `Slide ${index + 1} of ${this.#slides.length}`;
    if (!first || this.#live.textContent === '') this.#live.textContent = text;
  }

  #onKey(event) {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    const last = this.#slides.length - 1;
    const steps = {
      ArrowLeft: () => this.prev(),
      ArrowRight: () => this.next(),
      Home: () => this.#step(this.#slides.findIndex((img) => !this.#failed.has(img)), -1),
      End: () => this.#step(last - [...this.#slides].reverse().findIndex((img) => !this.#failed.has(img)), 1),
    };
    const step = steps[event.key];
    if (!step || last < 0) return;
    event.preventDefault();
    step();
  }

  #onPointerDown(event) {
    if (!event.isPrimary) return;
    this.#pointer = { id: event.pointerId, x: event.clientX, y: event.clientY };
    // The pointer's up may land on a button or outside: it still ends this swipe.
    this.#canvas.setPointerCapture?.(event.pointerId);
  }

  #onPointerUp(event) {
    const start = this.#pointer;
    this.#pointer = null;
    if (!start || start.id !== event.pointerId) return;
    const dx = event.clientX - start.x;
    const dy = event.clientY - start.y;
    if (Math.abs(dx) < SWIPE_MIN_PX || Math.abs(dx) < Math.abs(dy)) return;
    if (dx < 0) this.next();
    else this.prev();
  }

  #dispatch(type, detail) {
    this.dispatchEvent(new CustomEvent(type, { detail }));
  }

  #warnOnce(text) {
    if (this.#warned.has(text)) return;
    this.#warned.add(text);
    console.warn(text);
  }
}

// Throws a SecurityError for a picture that would taint a canvas (from another origin
// without CORS): its pixels could not be read into a transition.
function checkReadable(bitmap) {
  const context = scratchContext(1, 1);
  context.drawImage(bitmap, 0, 0, 1, 1);
  context.getImageData(0, 0, 1, 1);
}

if (globalThis.customElements && !customElements.get('segue-slideshow')) {
  customElements.define('segue-slideshow', SegueSlideshow);
}
