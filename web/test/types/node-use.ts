// The package's main declarations in a node project, without the DOM's types: the
// slideshow's DOM-free types among them.
import { loadSegue, Status } from 'segue-transitions';
import type { SlideTransitionEndDetail, SlideshowEffect } from 'segue-transitions';

const ended: SlideTransitionEndDetail = { from: 0, to: 1, completed: true };
const effect: SlideshowEffect = 'cycle';
void loadSegue().then((segue) => segue.createTransition('clock', { width: 4, height: 4 }).dispose());
// The statuses as the library names them, and no other.
const sizeStatus: number = Status.ERROR_SIZE;
// @ts-expect-error: no status has this name
void Status.ERROR_NOPE;
void sizeStatus;
void ended;
void effect;
