// The package's main declarations in a node project, without the DOM's types: the
// slideshow's DOM-free types among them.
import { loadSegue } from 'segue-transitions';
import type { SlideTransitionEndDetail, SlideshowEffect } from 'segue-transitions';

const ended: SlideTransitionEndDetail = { from: 0, to: 1, completed: true };
const effect: SlideshowEffect = 'cycle';
void loadSegue().then((segue) => segue.createTransition('clock', { width: 4, height: 4 }).dispose());
void ended;
void effect;
