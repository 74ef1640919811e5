// Puts the module into the page and the package:
//   node build.mjs MODULE.wasm COMMAND_TEXTS.wasm VERSION OUTDIR
// writes OUTDIR/zembrik.html (one self-contained file) and OUTDIR/package (what npm pack packs),
// with the command's usage and help that COMMAND_TEXTS.wasm writes.
// The same inputs give the same bytes: nothing of the time, the machine or the paths goes in.
import { createHash } from 'node:crypto';
import { gzipSync } from 'node:zlib';
import { chmodSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [modulePath, commandTextsPath, version, outDir] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const source = name => readFileSync(join(here, name), 'utf8');
const moduleBase64 = readFileSync(modulePath).toString('base64');
const binding = source('binding.js');

// The command's texts, as the module of the batch rules writes them.
const commandTexts = (() => {
    const texts = new WebAssembly.Instance(new WebAssembly.Module(readFileSync(commandTextsPath)), {}).exports;
    const written = length => Buffer.from(texts.memory.buffer, texts.text(), length).toString('utf8');
    return { usage: written(texts.usage_text()), help: written(texts.help_text()), tryHelp: written(texts.try_help_text()) };
})();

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
// The page's script without its comment lines and indentation, which are a fifth of the page:
// none of its sources holds a string or a template across lines. Strict mode from the script's
// first statement: a directive after any other statement is none.
const compact = text => text.split('\n').map(line => line.trimStart()).filter(line => line !== '' && !line.startsWith('//')).join('\n');
// The module travels gzipped, under half its size, and the page unpacks it as it compiles it
// (DecompressionStream); the package's stays as it is, compiled at once wherever it is loaded.
// Node's gzip header holds no time or name: the same module gives the same bytes.
const pageModuleBase64 = gzipSync(readFileSync(modulePath), { level: 9 }).toString('base64');
const script = `'use strict';\nconst MODULE_GZIP_BASE64 = '${pageModuleBase64}';\n${compact(`${binding}\n${source('page/texts.js')}\n${source('page/page.js')}`)}\n`;
const policy = [
    "default-src 'none'",
    `script-src ${hash(script)} 'wasm-unsafe-eval'`,
    `style-src ${hash(style)}`,
    'worker-src blob:',
    'img-src data:',
    "base-uri 'none'",
    "form-action 'none'",
].join('; ');
// The markup's words are the Japanese ones of the page's table, the one place that holds them:
// the page shows them before its script runs, and the script puts either language's in their place.
const { ja } = new Function(`${source('page/texts.js')}\nreturn TEXTS;`)();
const word = key => {
    if (typeof ja[key] !== 'string')
        throw new Error(`the page's table has no text ${key}`);
    return ja[key].replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('"', '&quot;');
};
const markup = source('page/page.html')
    .replace(/(<[^>]* data-text="(\w+)"[^>]*>)(<\/)/g, (whole, open, key, close) => open + word(key) + close)
    .replace(/ data-placeholder="(\w+)"/g, (whole, key) => `${whole} placeholder="${word(key)}"`)
    .replace(/ data-label="(\w+)"/g, (whole, key) => `${whole} aria-label="${word(key)}"`);
const page = fill(markup, { POLICY: policy, STYLE: style, SCRIPT: script, VERSION: version });

rmSync(outDir, { recursive: true, force: true });
mkdirSync(join(outDir, 'package', 'bin'), { recursive: true });
writeFileSync(join(outDir, 'zembrik.html'), page);

const packageDir = join(outDir, 'package');
const files = {
    'package.json': fill(source('package/package.template.json'), { VERSION: version }),
    'core.js': fill(source('package/core.template.js'), {
        MODULE_BASE64: moduleBase64, BINDING: binding.trimEnd(), VERSION: version,
        COMMAND_TEXTS: JSON.stringify(commandTexts, null, 4),
    }),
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
