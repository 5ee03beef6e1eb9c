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
//
// The element holds its slides and the steps between them, the rotation, and what is
// drawn when; beside it in slideshow/ are the canvas and its size (canvas.js), the slides'
// decoded and fitted pictures (pictures.js), the settings and the frames of the running
// transition (transition.js), and the shadow tree's controls, keys, swipes and live
// region (controls.js).
import { loadSegue } from './index.js';
import { SlideshowCanvas } from './slideshow/canvas.js';
import { SlideshowControls } from './slideshow/controls.js';
import { SlidePictures } from './slideshow/pictures.js';
import { RunningTransition, createTransition, transitionSettings } from './slideshow/transition.js';

export { canvasSize } from './slideshow/canvas.js';
export { fitPicture } from './slideshow/pictures.js';

const MAX_DECODED = 3;     // the pictures of a transition and the one ahead of it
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
  #warned = new Set();
  #canvas = new SlideshowCanvas(() => this.#refit());
  #pictures = new SlidePictures({
    kept: () => this.#kept(),
    target: () => ({
      width: this.#canvas.width, height: this.#canvas.height, fit: this.fit, background: this.background,
    }),
    colorSpaceConversion: () => this.colorSpaceConversion,
    failed: (img, reason, error) => this.#onFailed(img, reason, error),
  });
  #controls;
  #frameRequest = 0;
  #playing = false;      // rotation on (autoplay, or play())
  #holdTimer = 0;
  #onScreen = true;
  #reducedMotion = null; // the media query
  #observers = [];
  #connected = false;

  constructor() {
    super();
    this.#controls = new SlideshowControls(this, this.#canvas.element, {
      step: (index, direction) => this.#step(index, direction),
      failed: (img) => this.#pictures.failed(img),
      inUseChanged: () => this.#updateRotation(),
    });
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
      this.#pictures.forgetAll();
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
    this.#canvas.watch(this);
    const visible = new IntersectionObserver((entries) => {
      this.#onScreen = entries[entries.length - 1].isIntersecting;
      this.#updateRotation();
      this.#wantFrame();
    });
    visible.observe(this);
    const children = new MutationObserver(() => this.#readSlides());
    children.observe(this, { childList: true });
    this.#observers = [visible, children];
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
    this.#canvas.unwatch();
    for (const observer of this.#observers) observer.disconnect();
    this.#observers = [];
    this.#reducedMotion?.removeEventListener('change', this.#onReducedMotion);
    document.removeEventListener('visibilitychange', this.#onVisibility);
    clearTimeout(this.#holdTimer);
    this.#holdTimer = 0;
    if (this.#frameRequest) cancelAnimationFrame(this.#frameRequest);
    this.#frameRequest = 0;
    this.#endRun(false);
    ++this.#stepToken;  // a step under way does not begin
    this.#heading = -1;
    // Off the page its pictures are closed; back on it, the slide shown is decoded anew.
    this.#pictures.forgetAll();
  }

  #readSlides() {
    const shownImg = this.#slides[this.#shown];
    this.#slides = [...this.children].filter((child) => child instanceof HTMLImageElement);
    this.#pictures.forgetMissing(this.#slides);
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
    const first = this.#slides.findIndex((img) => !this.#pictures.failed(img));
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
      this.#pictures.prune();
      const picture = await this.#pictures.decode(this.#slides[target]);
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
      if (!this.#pictures.failed(this.#slides[at])) return at;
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
    this.#controls.announce(toImg, this.#slides.indexOf(toImg), this.#slides.length, first);
    const cut = first || from === -1 || this.#reduced() || this.#canvas.width === 0 || this.#canvas.height === 0;
    if (!cut) {
      const settings = transitionSettings(this.#segue.effects, toImg, to,
        { effect: this.effect, duration: this.duration, easing: this.easing, seed: this.seed ?? this.#randomSeed });
      const transition = this.#makeTransition(settings, fromImg, toImg);
      if (transition) {
        this.#run = new RunningTransition({ from, to, fromImg, toImg, settings, transition, start: this.clock() });
      }
    }
    if (!first) this.#dispatch('slidechange', { from, to });
    this.#pictures.prune();
    if (this.#run) this.#draw();
    else this.#drawRest();
    this.#wantFrame();
    this.#decodeAhead();
    this.#scheduleHold();
  }

  // A transition at the canvas's size from one slide's picture to another's, or null (and
  // one console warning for each refusal) when the library refuses it: then a cut.
  #makeTransition(settings, fromImg, toImg) {
    const from = this.#pictures.fitted(fromImg);
    const to = this.#pictures.fitted(toImg);
    if (!from || !to) return null;
    return createTransition(this.#segue, settings, {
      width: this.#canvas.width, height: this.#canvas.height, from, to, warn: (text) => this.#warnOnce(text),
    });
  }

  // Ends the running transition at once on its incoming picture.
  #endRun(completed) {
    const run = this.#run;
    if (!run) return;
    this.#run = null;
    run.dispose();
    this.#drawRest();
    this.#pictures.prune();
    this.#dispatch('transitionend', run.endDetail(completed));
    this.#scheduleHold();
  }

  // ---- Pictures ---------------------------------------------------------------------------

  // A slide that failed to decode or fit: skipped from then on, with an `error` event and
  // one console warning.
  #onFailed(img, reason, error) {
    const index = this.#slides.indexOf(img);
    console.warn(`segue-slideshow: slide ${index} (${img.currentSrc || img.src}) is skipped: ${reason}`);
    this.#dispatch('error', { index, slide: img, reason, error });
  }

  // The slide ahead in the direction of travel, decoded before it is needed.
  #decodeAhead() {
    const ahead = this.#aheadImg();
    if (ahead) this.#pictures.prepare(ahead);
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
    const elapsed = run.elapsed(this.clock());
    if (run.endedAt(elapsed)) {
      this.#endRun(true);
      return;
    }
    if (!this.#canDraw()) return;
    run.drawAt(elapsed, this.#canvas.frame);
    this.#canvas.put();
  }

  // The slide shown, whole (or the background before any).
  #drawRest() {
    if (!this.#canDraw()) return;
    const picture = this.#pictures.fitted(this.#slides[this.#shown]);
    if (picture) this.#canvas.put(picture);
    else this.#canvas.fill(this.background);
  }

  // A new size, fit or background: the fitted pictures and the running transition anew,
  // carried on from the same time.
  #refit() {
    this.#pictures.unfit();
    const run = this.#run;
    if (run) {
      run.dispose();
      const transition = this.#makeTransition(run.settings, run.fromImg, run.toImg);
      if (transition) {
        run.transition = transition;
      } else {
        this.#run = null;
        this.#dispatch('transitionend', run.endDetail(false));
      }
    }
    this.#draw();
    this.#wantFrame();
  }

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
    return this.#playing && !this.#controls.inUse && this.#onScreen && document.visibilityState !== 'hidden';
  }

  #updateRotation() {
    this.#controls.quietWhile(this.#playing);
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

  #updateControls() {
    this.#controls.update({
      controls: this.controls, autoplay: this.autoplay, playing: this.#playing, shown: this.#shown, slides: this.#slides,
    });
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

if (globalThis.customElements && !customElements.get('segue-slideshow')) {
  customElements.define('segue-slideshow', SegueSlideshow);
}
