// The pictures of a <segue-slideshow>'s slides: each decoded once (an ImageBitmap) and
// fitted once to the canvas (ImageData), kept only while the element still needs it, and
// the slides that failed, skipped from then on.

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

// Throws a SecurityError for a picture that would taint a canvas (from another origin
// without CORS): its pixels could not be read into a transition.
function checkReadable(bitmap) {
  const context = scratchContext(1, 1);
  context.drawImage(bitmap, 0, 0, 1, 1);
  context.getImageData(0, 0, 1, 1);
}

/**
 * The decoded and fitted pictures of one element's slides (<img> elements). What `host`
 * tells them of the element: `kept()`, the slides whose pictures are still needed; `target()`, the
 * canvas's { width, height } with the element's fit and background; `colorSpaceConversion()`
 * for decoding; `failed(img, reason, error)`, told once of each slide that fails.
 */
export class SlidePictures {
  #decoded = new Map();  // img -> { promise, bitmap } of the pictures decoded or being decoded
  #fitted = new Map();   // img -> ImageData at the canvas's size
  #failed = new WeakSet();
  #host;

  constructor(host) {
    this.#host = host;
  }

  /** Whether the slide failed to load or decode (it is skipped). */
  failed(img) { return this.#failed.has(img); }

  /**
   * Resolves to the slide's decoded picture, or null for one that failed (skipped from
   * then on) or that was forgotten while it was decoding.
   */
  decode(img) {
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
        this.prune();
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
      bitmap = await createImageBitmap(img, { colorSpaceConversion: this.#host.colorSpaceConversion() });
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
    const reason = error?.name === 'SecurityError'
      ? 'it comes from another origin without CORS, and would taint the canvas'
      : 'it could not be loaded or decoded';
    this.#host.failed(img, reason, error);
  }

  /** The slide's picture fitted to the canvas, or null while it is not decoded (or for none). */
  fitted(img) {
    if (!img) return null;
    let picture = this.#fitted.get(img);
    if (picture) return picture;
    const bitmap = this.#decoded.get(img)?.bitmap;
    const { width, height, fit, background } = this.#host.target();
    if (!bitmap || width === 0 || height === 0) return null;
    try {
      picture = fitPicture(bitmap, width, height, { fit, background });
    } catch (error) {
      this.forget(img);
      this.#fail(img, error);
      return null;
    }
    this.#fitted.set(img, picture);
    return picture;
  }

  /** Decodes the slide before it is needed, and fits it if it is still kept by then. */
  prepare(img) {
    this.decode(img).then(() => {
      if (this.#host.kept().has(img)) this.fitted(img);
    });
  }

  /** Closes the pictures no longer kept. */
  prune() {
    const kept = this.#host.kept();
    for (const img of [...this.#decoded.keys()]) if (!kept.has(img)) this.forget(img);
    for (const img of [...this.#fitted.keys()]) if (!kept.has(img)) this.#fitted.delete(img);
  }

  /** Closes the slide's pictures; a decode under way for it resolves to null. */
  forget(img) {
    const entry = this.#decoded.get(img);
    this.#decoded.delete(img);
    this.#fitted.delete(img);
    entry?.bitmap?.close();
  }

  /** Closes every picture (each is decoded anew when next needed). */
  forgetAll() {
    for (const img of [...this.#decoded.keys()]) this.forget(img);
  }

  /** Closes the pictures of the slides that are no longer among `slides`. */
  forgetMissing(slides) {
    for (const img of [...this.#decoded.keys()]) if (!slides.includes(img)) this.forget(img);
  }

  /** Drops the fitted pictures (a new size, fit or background); the decoded ones stay. */
  unfit() { this.#fitted.clear(); }
}
