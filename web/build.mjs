// Puts the module into the page and the package:
//   node build.mjs MODULE.wasm VERSION OUTDIR
// writes OUTDIR/zembrik.html (one self-contained file) and OUTDIR/package (what npm pack packs).
// The same inputs give the same bytes: nothing of the time, the machine or the paths goes in.
import { createHash } from 'node:crypto';
import { chmodSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [modulePath, version, outDir] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const source = name => readFileSync(join(here, name), 'utf8');
const moduleBase64 = readFileSync(modulePath).toString('base64');
const binding = source('binding.js');

function fill(template, values) {
    return template.replace(/@([A-Z_0-9]+)@/g, (whole, key) => {
        if (!(key in values))
            throw new Error(`no value for ${whole}`);
        return values[key];
    });
}

function hash(text) {
    return `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}

// The page: its script and style inline, each allowed by its hash and nothing else; the module
// compiled from the script's own text; a Worker only from a blob the page makes itself; and an
// empty icon of its own, so that a browser asks no server for /favicon.ico.
const style = source('page/page.css');
const script = `const MODULE_BASE64 = '${moduleBase64}';\n${binding}\n${source('page/page.js')}`;
const policy = [
    "default-src 'none'",
    `script-src ${hash(script)} 'wasm-unsafe-eval'`,
    `style-src ${hash(style)}`,
    'worker-src blob:',
    'img-src data:',
    "base-uri 'none'",
    "form-action 'none'",
].join('; ');
const page = fill(source('page/page.html'), { POLICY: policy, STYLE: style, SCRIPT: script, VERSION: version });

rmSync(outDir, { recursive: true, force: true });
mkdirSync(join(outDir, 'package', 'bin'), { recursive: true });
writeFileSync(join(outDir, 'zembrik.html'), page);

const packageDir = join(outDir, 'package');
const files = {
    'package.json': fill(source('package/package.template.json'), { VERSION: version }),
    'core.js': fill(source('package/core.template.js'), { MODULE_BASE64: moduleBase64, BINDING: binding.trimEnd(), VERSION: version }),
    'index.js': source('package/index.js'),
    'index.d.ts': source('package/index.d.ts'),
    'README.md': fill(source('package/README.md'), { VERSION: version }),
    'LICENSE': readFileSync(join(here, '..', 'LICENSE'), 'utf8'),
    'bin/zembrik.js': source('package/bin/zembrik.js'),
};
for (const [name, text] of Object.entries(files)) {
    writeFileSync(join(packageDir, name), text);
    chmodSync(join(packageDir, name), name.startsWith('bin/') ? 0o755 : 0o644);
}
