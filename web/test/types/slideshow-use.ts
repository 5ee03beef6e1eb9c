// The slideshow's declarations as a page's TypeScript uses them (the DOM's types on).
import { SegueSlideshow, canvasSize, fitPicture, slideshowSegue } from 'segue-transitions/slideshow';
import type { SlideChangeDetail } from 'segue-transitions';

const show: SegueSlideshow | null = document.querySelector('segue-slideshow');
if (show) {
  show.effect = 'flip_black,ripple';
  show.seed = 7;
  show.duration = null;
  show.fit = 'contain';
  show.addEventListener('slidechange', (event) => { const detail: SlideChangeDetail = event.detail; void detail; });
  show.addEventListener('transitionend', (event) => { const completed: boolean = event.detail.completed; void completed; });
  show.addEventListener('error', (event) => { const slide: HTMLImageElement = event.detail.slide; void slide; });
  let now = 0;
  show.clock = () => now;
  void show.next().then(() => { now = 400; show.redraw(); });
  const size: { width: number; height: number } = canvasSize(320, 180, devicePixelRatio);
  void slideshowSegue().then((segue) => segue.effects.length);
  const picture: ImageData = fitPicture(document.createElement('canvas'), size.width, size.height, { fit: 'cover' });
  void picture;
}
