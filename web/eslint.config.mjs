// The lint of the npm package's JavaScript, its tests and its benchmarks: ESLint's
// recommended rules, with the globals of where each file runs. Its packages are the web
// tests' (test/package.json); scripts/test-web.sh runs it.
import js from '@eslint/js';
import globals from 'globals';

export default [
  // The modules that Emscripten writes.
  { ignores: ['dist/'] },
  js.configs.recommended,
  {
    // The element, the page and what the tests run inside the page: a browser's.
    files: ['page.js', 'slideshow.js', 'slideshow/**/*.js', 'test/slideshow-helpers.js'],
    languageOptions: { globals: globals.browser },
  },
  {
    // The library and the tests' pictures load in node and in a browser alike.
    files: ['index.js', 'test/pictures.js'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
  {
    // Scripts run by node; the functions they hand the page to run (puppeteer's
    // evaluate) see the browser's globals.
    files: ['**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
