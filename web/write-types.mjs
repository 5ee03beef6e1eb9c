// Writes dist/library.d.ts, the declarations that index.d.ts takes from the library itself,
// from the plain WebAssembly module in dist/ (scripts/build-web.sh runs it once the module
// is built): StatusTable names every status as segue_status_name does, less SEGUE_, so
// that no declaration keeps a list of the statuses of its own.
import { writeFile } from 'node:fs/promises';
import { loadSegue } from './index.js';

const segue = await loadSegue({ simd: false });
const statuses = Object.keys(segue.Status).map((name) => `  readonly ${name}: number;\n`).join('');
await writeFile(new URL('./dist/library.d.ts', import.meta.url), `// Written by web/write-types.mjs from the WebAssembly module.

/** libsegue's statuses (segue_status) by their names less SEGUE_. */
export interface StatusTable {
${statuses}}
`);
