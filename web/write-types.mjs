// Writes dist/library.d.ts, the declarations that index.d.ts takes from the library itself,
// from the plain WebAssembly module in dist/ (scripts/build-web.sh runs it once the module
// is built), so that no declaration keeps a list of its own:
// - EffectName, a name for each effect of the library's table, whatever effects it has;
// - StatusTable, every status as segue_status_name names it, less SEGUE_.
import { writeFile } from 'node:fs/promises';
import { loadSegue } from './index.js';

const segue = await loadSegue({ simd: false });
const names = segue.effects.map((effect) => `'${effect.name}'`);
const statuses = Object.keys(segue.Status).map((name) => `  readonly ${name}: number;\n`).join('');
await writeFile(new URL('./dist/library.d.ts', import.meta.url), `// Written by web/write-types.mjs from the WebAssembly module.

/** An effect's name, as the library's table gives it (${segue.effects.length} effects). */
export type EffectName = ${names.join(' | ')};

/** libsegue's statuses (segue_status) by their names less SEGUE_. */
export interface StatusTable {
${statuses}}
`);
