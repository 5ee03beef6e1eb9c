// A <segue-slideshow>'s shadow tree and what a person does with it: the buttons (before,
// after, pause and play), the position, the live region that reads out each slide, the
// keys, the swipe of a pointer across the canvas, and whether a pointer or the focus is on
// the element (the rotation waits while one is).

const SWIPE_MIN_PX = 40;   // CSS pixels a pointer travels across for a swipe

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

function button(name, label, text, action) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = name;
  b.setAttribute('part', name);
  b.setAttribute('aria-label', label);
  b.textContent = text;
  b.addEventListener('click', action);
  return b;
}

/**
 * The controls of `element` (a <segue-slideshow>), in its shadow root beside `canvas`.
 * They step with the element's own next(), prev(), play() and pause(); what they need
 * beyond those comes from `host`: `step(index, direction)`, a step that skips the failed
 * slides in that direction; `failed(img)`, whether a slide failed; `inUseChanged()`, told
 * when a pointer or the focus comes onto the element or leaves it.
 */
export class SlideshowControls {
  #element;
  #host;
  #canvas;
  #buttons;
  #position;
  #live;
  #hovered = false;
  #focused = false;
  #pointer = null;

  constructor(element, canvas, host) {
    this.#element = element;
    this.#canvas = canvas;
    this.#host = host;
    const root = element.attachShadow({ mode: 'open' });
    const style = document.createElement('style');
    style.textContent = STYLE;
    const playOrPause = () => (element.playing ? element.pause() : element.play());
    this.#buttons = {
      prev: button('prev', 'Previous slide', '\u2039', () => element.prev()),
      next: button('next', 'Next slide', '\u203a', () => element.next()),
      rotation: button('rotation', 'Pause the slideshow', '\u275a\u275a', playOrPause),
    };
    this.#position = document.createElement('span');
    this.#position.className = 'position';
    this.#position.setAttribute('part', 'position');
    this.#live = document.createElement('div');
    this.#live.className = 'live';
    this.#live.setAttribute('aria-live', 'polite');
    this.#live.setAttribute('aria-atomic', 'true');
    root.append(style, canvas, this.#buttons.prev, this.#buttons.next, this.#buttons.rotation, this.#position,
      this.#live);
    element.addEventListener('keydown', (event) => this.#onKey(event));
    element.addEventListener('pointerenter', () => { this.#hovered = true; host.inUseChanged(); });
    element.addEventListener('pointerleave', () => { this.#hovered = false; host.inUseChanged(); });
    element.addEventListener('focusin', () => { this.#focused = true; host.inUseChanged(); });
    element.addEventListener('focusout', (event) => {
      if (!element.contains(event.relatedTarget) && !root.contains(event.relatedTarget)) {
        this.#focused = false;
        host.inUseChanged();
      }
    });
    canvas.addEventListener('pointerdown', (event) => this.#onPointerDown(event));
    canvas.addEventListener('pointerup', (event) => this.#onPointerUp(event));
    canvas.addEventListener('pointercancel', () => { this.#pointer = null; });
  }

  /** Whether a pointer is over the element or the focus is in it. */
  get inUse() { return this.#hovered || this.#focused; }

  /**
   * Shows what the element's state says: the buttons (before and after with `controls`,
   * the rotation's with autoplay or while playing), the position of slide `shown` (-1 for
   * none) among `slides`, and the shown slide's alt text as the canvas's label.
   */
  update({ controls, autoplay, playing, shown, slides }) {
    this.#buttons.prev.hidden = !controls;
    this.#buttons.next.hidden = !controls;
    this.#position.hidden = !controls || slides.length === 0;
    this.#position.textContent = shown === -1 ? '' : `${shown + 1} / ${slides.length}`;
    const rotation = this.#buttons.rotation;
    rotation.hidden = !(autoplay || playing);
    rotation.setAttribute('aria-label', playing ? 'Pause the slideshow' : 'Play the slideshow');
    rotation.textContent = playing ? '\u275a\u275a' : '\u25b6';
    const img = slides[shown];
    if (img) this.#canvas.setAttribute('aria-label', img.alt);
    else this.#canvas.removeAttribute('aria-label');
  }

  /** The live region is polite, and off while the slideshow rotates (`playing`). */
  quietWhile(playing) {
    this.#live.setAttribute('aria-live', playing ? 'off' : 'polite');
  }

  /**
   * Slide `index` of `count` (its <img>) into the live region: its alt text, else its
   * number. The `first` shown does not replace what the region already says.
   */
  announce(img, index, count, first) {
    const text = img.alt.trim() || `Slide ${index + 1} of ${count}`;
    if (!first || this.#live.textContent === '') this.#live.textContent = text;
  }

  #onKey(event) {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    const slides = this.#element.slides;
    const last = slides.length - 1;
    const usable = (img) => !this.#host.failed(img);
    const steps = {
      ArrowLeft: () => this.#element.prev(),
      ArrowRight: () => this.#element.next(),
      Home: () => this.#host.step(slides.findIndex(usable), -1),
      End: () => this.#host.step(last - [...slides].reverse().findIndex(usable), 1),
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
    if (dx < 0) this.#element.next();
    else this.#element.prev();
  }
}
