// A <segue-slideshow>'s transitions: the settings that bring a slide in (its own data-*
// or the element's), and the running transition, whose every frame is drawn on its own
// (drawAlone) at the time the element's clock reads.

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

/**
 * The effect, parameters, timing curve and length of the transition that brings slide
 * `index` (its <img>) in: its own data-effect, data-duration and data-easing, else
 * `element`'s `effect`, `duration` and `easing`; its `seed` picks the effects of `random`.
 * `effects` is the library's table.
 */
export function transitionSettings(effects, img, index, element) {
  const asked = (img.dataset.effect ?? element.effect).trim();
  let effect;
  if (asked === 'cycle') effect = effects[index % effects.length].name;
  else if (asked === 'random') effect = effects[mix(element.seed, index) % effects.length].name;
  else {
    const names = asked.split(',').map((name) => name.trim()).filter((name) => name !== '');
    effect = names.length === 0 ? effects[0].name : names[index % names.length];
  }
  const durationText = img.dataset.duration;
  const asNumber = durationText === undefined || durationText.trim() === '' ? NaN : Number(durationText);
  const duration = Number.isFinite(asNumber) && asNumber >= 0 ? Math.round(asNumber) : element.duration;
  const easing = (img.dataset.easing ?? element.easing).trim() || 'linear';
  const info = effects.find((e) => e.name === effect);
  const parameter = info ? durationParameter(info) : null;
  const parameters = parameter && duration !== null ? { [parameter.name]: Math.round(duration) } : {};
  // Without a duration parameter the effect's own frames play over the duration asked.
  return { effect, parameters, easing, durationMs: parameter || duration === null ? null : Math.round(duration) };
}

/**
 * A library transition of `settings` at width x height between two fitted pictures
 * (ImageData), or null when the library refuses it (then `warn` is told why, in a line
 * that ends by saying the slide is cut to).
 */
export function createTransition(segue, settings, { width, height, from, to, warn }) {
  let transition = null;
  try {
    transition = segue.createTransition(settings.effect, {
      width, height, parameters: settings.parameters, easing: settings.easing,
    });
    transition.setPictures(from, to);
    return transition;
  } catch (error) {
    transition?.dispose();
    warn(`segue-slideshow: ${settings.effect} at ${width}x${height} (easing ${settings.easing}): ${error.message}; ` +
      'the slide is shown without a transition');
    return null;
  }
}

/**
 * The transition running from slide `from` to slide `to` (numbers, kept up to date as the
 * slides change, and their <img>s), begun at `start` on the element's clock. It lasts the
 * settings' duration, else the effect's own; frames of an effect whose own length differs
 * are spread over it.
 */
export class RunningTransition {
  constructor({ from, to, fromImg, toImg, settings, transition, start }) {
    this.from = from;
    this.to = to;
    this.fromImg = fromImg;
    this.toImg = toImg;
    this.settings = settings;
    this.transition = transition;
    this.start = start;
    this.durationMs = settings.durationMs ?? transition.durationMs;
  }

  /** Milliseconds since it began at the clock's `now` (none before its start). */
  elapsed(now) { return Math.max(0, now - this.start); }

  /** Whether it has ended `elapsed` milliseconds after its start. */
  endedAt(elapsed) { return elapsed >= this.durationMs; }

  /** Draws the frame `elapsed` milliseconds in, on its own, into `frame` (ImageData). */
  drawAt(elapsed, frame) {
    const own = this.transition.durationMs;
    const time = own === this.durationMs ? Math.floor(elapsed) : Math.floor(elapsed * own / this.durationMs);
    this.transition.drawAlone(time, frame);
  }

  /** Frees the library transition; a new one (at another size, say) may take its place. */
  dispose() { this.transition.dispose(); }

  /** `detail` of the element's transitionend. */
  endDetail(completed) { return { from: this.from, to: this.to, completed }; }
}
