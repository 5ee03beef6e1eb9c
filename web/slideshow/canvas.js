// A <segue-slideshow>'s canvas and the size it is drawn at: the element's size in device
// pixels, followed through resizes and through changes of the device pixel ratio (zoom,
// another screen), and the ImageData its frames are drawn into at that size.

const MAX_PIXEL_RATIO = 2;
const MAX_SIDE = 4096;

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

/**
 * The canvas (`element`, for the shadow tree), 0 x 0 until watch() has seen the size of
 * the element it fills; `resized()` is called after each new size.
 */
export class SlideshowCanvas {
  element;
  /** ImageData at the canvas's size that frames are drawn into, or null at 0 x 0. */
  frame = null;
  #context;
  #resized;
  #cssSize = { width: 0, height: 0 };
  #observer = null;
  #pixelRatioQuery = null;

  constructor(resized) {
    this.#resized = resized;
    this.element = document.createElement('canvas');
    this.element.setAttribute('part', 'canvas');
    this.element.setAttribute('role', 'img');
    this.element.width = this.element.height = 0;
    this.#context = this.element.getContext('2d');
  }

  get width() { return this.element.width; }
  get height() { return this.element.height; }

  /** Follows the size of `host` (the element the canvas fills) until unwatch(). */
  watch(host) {
    window.addEventListener('resize', this.#onPixelRatio);
    this.#observer = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1].contentBoxSize?.[0];
      const rect = entries[entries.length - 1].contentRect;
      this.#cssSize = box ? { width: box.inlineSize, height: box.blockSize } : { width: rect.width, height: rect.height };
      this.#resize();
    });
    try {
      // Its device pixels change with the pixel ratio too, where the engine counts them.
      this.#observer.observe(host, { box: 'device-pixel-content-box' });
    } catch {
      this.#observer.observe(host);
    }
    this.#watchPixelRatio();
  }

  unwatch() {
    this.#observer?.disconnect();
    this.#observer = null;
    this.#pixelRatioQuery?.removeEventListener('change', this.#onPixelRatio);
    window.removeEventListener('resize', this.#onPixelRatio);
  }

  /** Puts the frame, or `picture` (ImageData at the canvas's size), on the canvas. */
  put(picture = this.frame) { this.#context.putImageData(picture, 0, 0); }

  /** Fills the canvas with `colour` (a CSS colour; black where the canvas cannot read it). */
  fill(colour) {
    this.#context.fillStyle = 'black';
    this.#context.fillStyle = colour;
    this.#context.fillRect(0, 0, this.width, this.height);
  }

  #resize() {
    const { width, height } = canvasSize(this.#cssSize.width, this.#cssSize.height, devicePixelRatio);
    if (width === this.width && height === this.height) return;
    this.element.width = width;
    this.element.height = height;
    this.frame = width > 0 && height > 0 ? new ImageData(width, height) : null;
    this.#resized();
  }

  #watchPixelRatio() {
    this.#pixelRatioQuery?.removeEventListener('change', this.#onPixelRatio);
    this.#pixelRatioQuery = matchMedia(`(resolution: ${devicePixelRatio}dppx)`);
    this.#pixelRatioQuery.addEventListener('change', this.#onPixelRatio);
  }

  // A new device pixel ratio (zoom, another screen): the media query's change, or the
  // window's resize where an emulated ratio sends only that.
  #onPixelRatio = () => {
    if (!this.#observer) return;
    this.#watchPixelRatio();
    this.#resize();
  };
}
