// Writes dist/effect-names.d.ts, the EffectName type that index.d.ts exports, from the
// library's table as the plain module built into dist/ gives it: a name for each effect,
// whatever effects the library has. scripts/build-web.sh runs it after each build.
import { writeFile } from 'node:fs/promises';
import { loadSegue } from './index.js';

const segue = await loadSegue({ simd: false });
const names = segue.effects.map((effect) => `'${effect.name}'`);
const text = `/** An effect's name, as the library's table gives it (${segue.effects.length} effects). */
export type EffectName = ${names.join(' | ')};
`;
await writeFile(new URL('./dist/effect-names.d.ts', import.meta.url), text);
