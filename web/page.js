// The page to try the transitions on: two pictures (your own or a built-in pair), an
// effect and its parameters from the library's table, a timing curve, played in real time
// or scrubbed frame by frame, every effect side by side, and a <segue-slideshow> gallery of the
// built-in pictures and your own. The page and the gallery share one library.
import { slideshowSegue } from './slideshow.js';

const $ = (id) => document.getElementById(id);
const stage = $('stage');
const stageContext = stage.getContext('2d');

const app = {
  segue: null,
  width: 1280,
  height: 720,
  // The pictures as given (ImageBitmap or canvas), fitted anew to each size.
  sources: { from: null, to: null },
  pictures: { from: null, to: null },  // ImageData at the stage's size
  effect: 'ripple',
  parameters: {},
  easing: 'linear',  // the timing curve of every transition shown
  transition: null,  // the stage's transition, for frames on their own
  playing: null,     // the in-order run being played, if any
  all: [],           // every effect side by side: { effect, transition, canvas, image }
  playingAll: false,
  frame: null,       // ImageData the stage's frames are drawn into
};
window.segueApp = app;

function showMessage(text, kind = 'error') {
  const message = $('message');
  message.textContent = text;
  message.className = text ? kind : '';
}

function describe(error) {
  return error && error.message ? error.message : String(error);
}

// The built-in pair, drawn here: a cool landscape and a warm pattern with a title.
function builtinPicture(which, width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const c = canvas.getContext('2d');
  if (which === 'from') {
    const sky = c.createLinearGradient(0, 0, 0, height);
    sky.addColorStop(0, '#1b3f8b');
    sky.addColorStop(1, '#8fc7ea');
    c.fillStyle = sky;
    c.fillRect(0, 0, width, height);
    c.fillStyle = '#ffe27a';
    c.beginPath();
    c.arc(width * 0.75, height * 0.3, Math.min(width, height) * 0.12, 0, Math.PI * 2);
    c.fill();
    for (const [base, colour] of [[0.62, '#2e6b3a'], [0.75, '#1f4f2a']]) {
      c.fillStyle = colour;
      c.beginPath();
      c.moveTo(0, height);
      for (let x = 0; x <= width; x += 8) {
        c.lineTo(x, height * base + Math.sin(x / width * 9 + base * 20) * height * 0.06);
      }
      c.lineTo(width, height);
      c.fill();
    }
  } else {
    const warm = c.createLinearGradient(0, 0, width, height);
    warm.addColorStop(0, '#b8322a');
    warm.addColorStop(1, '#f2a93b');
    c.fillStyle = warm;
    c.fillRect(0, 0, width, height);
    c.strokeStyle = 'rgba(255,255,255,0.25)';
    c.lineWidth = Math.max(2, width / 160);
    const step = Math.max(16, width / 16);
    for (let x = -height; x < width; x += step) {
      c.beginPath();
      c.moveTo(x, height);
      c.lineTo(x + height, 0);
      c.stroke();
    }
    c.fillStyle = '#fff';
    c.font = `bold ${Math.round(height / 5)}px system-ui, sans-serif`;
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    c.fillText('Segue', width / 2, height / 2);
  }
  return canvas;
}

// A picture of any size scaled to cover width x height, centred, as ImageData.
function fitted(source, width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const c = canvas.getContext('2d');
  const scale = Math.max(width / source.width, height / source.height);
  const w = source.width * scale;
  const h = source.height * scale;
  c.fillStyle = '#000';
  c.fillRect(0, 0, width, height);
  c.drawImage(source, (width - w) / 2, (height - h) / 2, w, h);
  return c.getImageData(0, 0, width, height);
}

function fitPictures() {
  app.pictures.from = fitted(app.sources.from, app.width, app.height);
  app.pictures.to = fitted(app.sources.to, app.width, app.height);
}

function stopPlaying() {
  if (app.playing) {
    app.playing.transition.dispose();
    app.playing = null;
  }
  $('play').textContent = 'Play';
}

// The stage's transition for the chosen effect, parameters, size and pictures; a refusal
// leaves no transition and says why.
function rebuild() {
  stopPlaying();
  if (app.transition) app.transition.dispose();
  app.transition = null;
  try {
    app.transition = app.segue.createTransition(app.effect, {
      width: app.width, height: app.height, parameters: app.parameters, easing: app.easing,
    });
    app.transition.setPictures(app.pictures.from, app.pictures.to);
  } catch (error) {
    if (app.transition) app.transition.dispose();
    app.transition = null;
    showMessage(`${app.effect} at ${app.width}x${app.height}: ${describe(error)}`);
    stageContext.fillStyle = '#000';
    stageContext.fillRect(0, 0, stage.width, stage.height);
    return false;
  }
  const scrub = $('scrub');
  scrub.max = String(app.transition.durationMs);
  if (Number(scrub.value) > app.transition.durationMs) scrub.value = String(app.transition.durationMs);
  showMessage('');
  drawAloneAt(Number(scrub.value));
  return true;
}

// The frame on its own at timeMs, on the stage.
function drawAloneAt(timeMs) {
  $('time').textContent = `${timeMs} ms`;
  showEased(timeMs);
  if (!app.transition) return;
  try {
    app.transition.drawAlone(timeMs, app.frame);
    stageContext.putImageData(app.frame, 0, 0);
  } catch (error) {
    showMessage(describe(error));
  }
}

// Which frame the time shows, when a curve other than linear moves it.
function showEased(timeMs) {
  const eased = $('eased');
  eased.textContent = '';
  if (!app.transition || app.easing === 'linear') return;
  eased.textContent = `(the frame of ${app.segue.easingTime(app.easing, app.transition.durationMs, timeMs)} ms)`;
}

// The timing curve of every transition shown, from the selector or the text field; a curve
// the library refuses says why and leaves the one before.
function applyEasing(text) {
  const curve = text.trim() === '' ? 'linear' : text.trim();
  const problem = app.segue.easingProblem(curve);
  if (problem !== null) {
    showMessage(`${curve}: ${problem}`);
    return false;
  }
  app.easing = curve;
  $('easing-text').value = curve;
  const select = $('easing');
  select.value = app.segue.easings.includes(curve) ? curve : '';
  if (rebuild()) buildAll();
  return true;
}

function buildParameters() {
  const info = app.segue.effects.find((e) => e.name === app.effect);
  $('description').textContent = info.description;
  const defaults = app.segue.parameters(app.effect, app.width, app.height);
  app.parameters = { ...defaults };
  const box = $('parameters');
  box.replaceChildren();
  for (const p of info.parameters) {
    const label = document.createElement('label');
    label.title = p.meaning;
    const input = document.createElement('input');
    input.type = 'range';
    input.id = `parameter-${p.name}`;
    let max = p.max;
    if (p.unit === 'ms') max = Math.min(p.max, 10000);
    if (p.unit === '%') max = Math.min(p.max, 2000);
    if (p.editor.scale === 'fractionOfWidth') max = app.width;
    if (p.editor.scale === 'fractionOfHeight') max = app.height;
    input.min = String(p.min);
    input.max = String(max);
    input.value = String(defaults[p.name]);
    const output = document.createElement('output');
    const show = () => { output.textContent = `${input.value}${p.unit ? ' ' + p.unit : ''}`; };
    show();
    input.addEventListener('input', () => {
      app.parameters[p.name] = Number(input.value);
      show();
      rebuild();
    });
    label.append(`${p.name} `, input, output);
    box.append(label);
  }
}

// Plays the stage's effect in order from 0 ms, a frame per display frame, with the frame
// rate shown.
function play() {
  if (app.playing) {
    stopPlaying();
    return;
  }
  if (!app.transition) return;
  let transition;
  try {
    transition = app.segue.createTransition(app.effect, {
      width: app.width, height: app.height, parameters: app.parameters, easing: app.easing,
    });
    transition.setPictures(app.pictures.from, app.pictures.to);
  } catch (error) {
    if (transition) transition.dispose();
    showMessage(describe(error));
    return;
  }
  // Time runs from the first display frame's timestamp (an earlier clock reading may lie
  // after it).
  const run = { transition, start: null, frames: 0, drawMs: 0, windowStart: 0, windowFrames: 0, fps: 0 };
  app.playing = run;
  $('play').textContent = 'Stop';
  const step = (now) => {
    if (app.playing !== run) return;
    if (run.start === null) run.start = run.windowStart = now;
    const elapsed = Math.floor(now - run.start);
    try {
      const before = performance.now();
      if (elapsed < transition.durationMs) transition.draw(elapsed, app.frame);
      else transition.finish(app.frame);
      run.drawMs += performance.now() - before;
      stageContext.putImageData(app.frame, 0, 0);
    } catch (error) {
      showMessage(describe(error));
      stopPlaying();
      return;
    }
    ++run.frames;
    ++run.windowFrames;
    if (now - run.windowStart >= 500) {
      run.fps = run.windowFrames * 1000 / (now - run.windowStart);
      run.windowStart = now;
      run.windowFrames = 0;
    }
    $('status').textContent = `${run.fps.toFixed(1)} fps · draw ${(run.drawMs / run.frames).toFixed(2)} ms a frame · ${run.frames} frames`;
    $('time').textContent = `${Math.min(elapsed, transition.durationMs)} ms`;
    if (elapsed >= transition.durationMs) {
      app.lastRun = { frames: run.frames, fps: run.frames * 1000 / (now - run.start), drawMs: run.drawMs / run.frames };
      stopPlaying();
      if ($('loop').checked) play();
      return;
    }
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}

// ---- Every effect side by side ---------------------------------------------------------

function buildAll() {
  for (const entry of app.all) entry.transition?.dispose();
  app.all = [];
  const width = Math.max(1, Math.round(app.width / 4));
  const height = Math.max(1, Math.round(app.height / 4));
  const from = fitted(app.sources.from, width, height);
  const to = fitted(app.sources.to, width, height);
  const box = $('all');
  box.replaceChildren();
  // One column an effect, as many as the table holds.
  box.style.gridTemplateColumns = `repeat(${app.segue.effects.length}, 1fr)`;
  for (const info of app.segue.effects) {
    const figure = document.createElement('figure');
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const caption = document.createElement('figcaption');
    caption.textContent = info.name;
    figure.append(canvas, caption);
    box.append(figure);
    const entry = { effect: info.name, canvas, image: new ImageData(width, height), from, to, transition: null };
    try {
      entry.transition = app.segue.createTransition(info.name, { width, height, easing: app.easing });
      entry.transition.setPictures(from, to);
    } catch (error) {
      caption.textContent = `${info.name}: ${describe(error)}`;
    }
    app.all.push(entry);
  }
  drawAllAt(Number($('scrub-all').value) / 1000);
}

function drawAllAt(share) {
  for (const entry of app.all) {
    if (!entry.transition) continue;
    entry.transition.drawAlone(Math.round(share * entry.transition.durationMs), entry.image);
    entry.canvas.getContext('2d').putImageData(entry.image, 0, 0);
  }
}

function playAll() {
  if (app.playingAll) return;
  const runs = [];
  try {
    for (const entry of app.all) {
      if (!entry.transition) continue;
      const transition = app.segue.createTransition(entry.effect, {
        width: entry.image.width, height: entry.image.height, easing: app.easing,
      });
      runs.push({ entry, transition });
      transition.setPictures(entry.from, entry.to);
    }
  } catch (error) {
    for (const run of runs) run.transition.dispose();
    showMessage(describe(error));
    return;
  }
  app.playingAll = true;
  let start = null;
  const step = (now) => {
    if (start === null) start = now;
    const elapsed = Math.floor(now - start);
    let running = false;
    for (const run of runs) {
      if (run.done) continue;
      try {
        if (elapsed < run.transition.durationMs) {
          run.transition.draw(elapsed, run.entry.image);
          running = true;
        } else {
          run.transition.finish(run.entry.image);
          run.done = true;
        }
        run.entry.canvas.getContext('2d').putImageData(run.entry.image, 0, 0);
      } catch (error) {
        showMessage(describe(error));
        run.done = true;
      }
    }
    if (running) {
      requestAnimationFrame(step);
    } else {
      for (const run of runs) run.transition.dispose();
      app.playingAll = false;
    }
  };
  requestAnimationFrame(step);
}

// ---- Pictures and size ------------------------------------------------------------------

async function pictureOf(file) {
  try {
    return await createImageBitmap(file);
  } catch {
    throw new Error(`${file.name} could not be read as a picture`);
  }
}

async function usePictureFiles(files) {
  try {
    const [from, to] = await Promise.all(files.map((file) => (file ? pictureOf(file) : null)));
    if (from) app.sources.from = from;
    if (to) app.sources.to = to;
  } catch (error) {
    showMessage(describe(error));
    return;
  }
  fitPictures();
  rebuild();
  buildAll();
}

function applySize() {
  const width = Number($('width').value);
  const height = Number($('height').value);
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1 || width * height > 8192 * 8192) {
    showMessage(`${$('width').value}x${$('height').value}: a size is two whole numbers from 1, at most 67 million pixels`);
    return;
  }
  stopPlaying();
  app.width = width;
  app.height = height;
  stage.width = width;
  stage.height = height;
  app.frame = new ImageData(width, height);
  fitPictures();
  buildParameters();
  if (rebuild()) buildAll();
}

// Pictures of the stage's size, byte for byte, with no fitting (for tests and callers
// that make their own).
app.setRawPictures = (from, to) => {
  app.pictures.from = new ImageData(new Uint8ClampedArray(from), app.width, app.height);
  app.pictures.to = new ImageData(new Uint8ClampedArray(to), app.width, app.height);
  return rebuild();
};
app.setEasing = applyEasing;
app.scrubTo = (timeMs) => {
  $('scrub').value = String(timeMs);
  drawAloneAt(Number($('scrub').value));
};

async function start() {
  app.segue = await slideshowSegue();
  const select = $('effect');
  for (const info of app.segue.effects) select.add(new Option(info.name, info.name, false, info.name === app.effect));
  select.addEventListener('change', () => {
    app.effect = select.value;
    buildParameters();
    rebuild();
  });
  const easing = $('easing');
  for (const name of app.segue.easings) easing.add(new Option(name, name, false, name === app.easing));
  easing.add(new Option('other (the text field)', ''));
  easing.addEventListener('change', () => {
    if (easing.value === '') $('easing-text').focus();
    else applyEasing(easing.value);
  });
  $('easing-text').addEventListener('change', () => applyEasing($('easing-text').value));
  app.sources.from = builtinPicture('from', 1280, 720);
  app.sources.to = builtinPicture('to', 1280, 720);
  app.frame = new ImageData(app.width, app.height);
  fitPictures();
  buildParameters();
  rebuild();
  buildAll();

  $('builtin').addEventListener('click', () => {
    app.sources.from = builtinPicture('from', 1280, 720);
    app.sources.to = builtinPicture('to', 1280, 720);
    fitPictures();
    rebuild();
    buildAll();
  });
  $('from-file').addEventListener('change', (e) => usePictureFiles([e.target.files[0], null]));
  $('to-file').addEventListener('change', (e) => usePictureFiles([null, e.target.files[0]]));
  const drop = $('drop');
  for (const name of ['dragenter', 'dragover']) {
    document.addEventListener(name, (e) => { e.preventDefault(); drop.classList.add('over'); });
  }
  document.addEventListener('dragleave', () => drop.classList.remove('over'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    const files = [...e.dataTransfer.files];
    if (files.length === 0) return;
    usePictureFiles(files.length === 1 ? [null, files[0]] : files.slice(0, 2));
  });
  $('resize').addEventListener('click', applySize);
  $('play').addEventListener('click', play);
  $('scrub').addEventListener('input', () => {
    stopPlaying();
    drawAloneAt(Number($('scrub').value));
  });
  $('scrub-all').addEventListener('input', () => drawAllAt(Number($('scrub-all').value) / 1000));
  $('play-all').addEventListener('click', playAll);
}

// ---- The gallery ------------------------------------------------------------------------

const BUILTIN_ALT = {
  from: 'Green hills under a blue sky with a yellow sun',
  to: 'The word Segue on warm red and orange stripes',
};

async function addBuiltinSlides() {
  const gallery = $('gallery');
  for (const which of ['from', 'to']) {
    const blob = await new Promise((resolve) => builtinPicture(which, 1280, 720).toBlob(resolve, 'image/png'));
    const img = new Image();
    img.src = URL.createObjectURL(blob);
    img.alt = BUILTIN_ALT[which];
    gallery.append(img);
  }
}

// The visitor's pictures, as slides after the built-in ones; one that is no picture is
// skipped by the gallery, which says so on the page.
function addOwnSlides(files) {
  const gallery = $('gallery');
  for (const file of files) {
    const img = new Image();
    img.src = URL.createObjectURL(file);
    img.alt = file.name;
    gallery.append(img);
  }
}

function startGallery() {
  const gallery = $('gallery');
  const effect = $('gallery-effect');
  effect.add(new Option('each in turn', 'cycle', true, true));
  effect.add(new Option('random', 'random'));
  for (const info of app.segue.effects) effect.add(new Option(info.name, info.name));
  effect.addEventListener('change', () => { gallery.effect = effect.value; });
  $('gallery-autoplay').addEventListener('change', (e) => { gallery.autoplay = e.target.checked; });
  $('gallery-files').addEventListener('change', (e) => addOwnSlides([...e.target.files]));
  gallery.addEventListener('error', (e) => showMessage(`${e.detail.slide.alt} could not be shown: ${e.detail.reason}`));
  return addBuiltinSlides();
}

app.ready = start().then(startGallery).catch((error) => {
  showMessage(`Segue could not start: ${describe(error)}`);
  throw error;
});
