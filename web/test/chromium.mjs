// What the slideshow's browser test and benchmark share: a server of folders on
// 127.0.0.1, and Debian's chromium, headless, driven by puppeteer-core.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';

import puppeteer from 'puppeteer-core';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };

/**
 * Serves each request's path from the first of `folders` ([prefix, folder], or [prefix,
 * function of the rest of the path giving bytes or undefined]) whose prefix it starts
 * with; nothing outside a folder. Resolves to { port, origin, close }.
 */
export async function serveFolders(folders) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    let body;
    try {
      const [prefix, source] = folders.find(([p]) => path.startsWith(p));
      const rest = normalize(path.slice(prefix.length)).replace(/^(\.\.[/\\])+/, '');
      body = typeof source === 'function' ? source(rest) : readFileSync(join(source, rest === '' ? 'index.html' : rest));
    } catch {
      body = undefined;
    }
    if (body === undefined) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream' });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { port, origin: `http://127.0.0.1:${port}`, close: () => server.close() };
}

/** Chromium (CHROMIUM, else /usr/bin/chromium), headless, with no network of its own; no sandbox only as root. */
export function launchChromium(userDataDir) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir,
    protocolTimeout: 60000,
    args: ['--headless', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-quic',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}
