// What the slideshow tests run inside the page (slideshow.html): elements made from HTML,
// a clock the test sets, and the frames the element should show, drawn by the library
// itself from pictures decoded and fitted the way the element's documentation says.
import { fitPicture, slideshowSegue } from '/slideshow.js';

export const fake = { now: 1000 };

/** A <segue-slideshow> made from `html` in #box, on the test's clock, its first slide shown. */
export async function makeShow(html, { clock = true } = {}) {
  const box = document.getElementById('box');
  box.innerHTML = html;
  const show = box.querySelector('segue-slideshow');
  if (clock) show.clock = () => fake.now;
  show.events = [];
  for (const type of ['slidechange', 'transitionend', 'error']) {
    show.addEventListener(type, (event) => show.events.push({ type, from: event.detail.from, to: event.detail.to,
      completed: event.detail.completed, index: event.detail.index, reason: event.detail.reason }));
  }
  await until(() => show.index !== -1 && canvasOf(show).width > 0);
  return show;
}

export function canvasOf(show) { return show.shadowRoot.querySelector('canvas'); }

/** Waits until `condition()` holds, looking every 10 ms, for at most `ms`. */
export async function until(condition, ms = 5000) {
  const end = performance.now() + ms;
  while (!condition()) {
    if (performance.now() > end) throw new Error(`waited ${ms} ms for ${condition}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

export function canvasBytes(show) {
  const canvas = canvasOf(show);
  return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
}

async function fittedSlide(show, index) {
  const img = show.slides[index];
  await img.decode();
  const bitmap = await createImageBitmap(img, { colorSpaceConversion: show.colorSpaceConversion });
  const canvas = canvasOf(show);
  try {
    return fitPicture(bitmap, canvas.width, canvas.height, { fit: show.fit, background: show.background });
  } finally {
    bitmap.close();
  }
}

/**
 * How many bytes of the canvas differ from the frame on its own at `timeMs` of `effect`
 * (with `parameters` and `easing`) from slide `from` to slide `to`, fitted to the canvas;
 * or from slide `to` itself when effect is null.
 */
export async function differenceFrom(show, { from, to, effect = null, parameters = {}, easing = 'linear', timeMs = 0 }) {
  const canvas = canvasOf(show);
  let expected;
  const toPicture = await fittedSlide(show, to);
  if (effect === null) {
    expected = toPicture.data;
  } else {
    const segue = await slideshowSegue();
    const transition = segue.createTransition(effect, { width: canvas.width, height: canvas.height, parameters, easing });
    try {
      transition.setPictures(await fittedSlide(show, from), toPicture);
      expected = transition.drawAlone(timeMs);
    } finally {
      transition.dispose();
    }
  }
  const got = canvasBytes(show);
  if (got.length !== expected.length) return `${got.length} bytes, not ${expected.length}`;
  let differ = 0;
  for (let i = 0; i < got.length; ++i) if (got[i] !== expected[i]) ++differ;
  return differ;
}

/** The parameters that set an effect's duration, found in the library's table as the element finds them. */
export async function durationParameters(effect, ms) {
  const segue = await slideshowSegue();
  const parameter = segue.effects.find((e) => e.name === effect).parameters
    .find((p) => p.unit === 'ms' && p.editor.scale === 'hidden');
  return parameter ? { [parameter.name]: ms } : {};
}

/** The bytes of WebAssembly memory that the elements' library holds. */
export async function wasmBytes() {
  return (await slideshowSegue()).module.HEAPU8.buffer.byteLength;
}
