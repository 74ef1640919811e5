// The npm package as JavaScript code calls it, against the native zembrik-cli built from the same
// tree: the command line's generated sample line for line, whole and through the stream converter
// in chunks, generated texts and numbers through the API, a table of exact cases, the API's
// errors, the memory that calls keep, the installed package by import and by require, its
// declarations, and the module's and the page's sizes. It runs under each Node.js version that
// the manifest names (process.execPath is the one under test).
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { runInNewContext } from 'node:vm';
import { gunzipSync } from 'node:zlib';

const env = name => {
    const value = process.env[name];
    assert.ok(value, `${name} is not set (the wasm build's ctest sets it)`);
    return value;
};
const WEB_DIR = env('ZEMBRIK_WEB_DIR');
const NATIVE = env('ZEMBRIK_NATIVE_CLI');
const GENERATOR = env('ZEMBRIK_SAMPLE_GENERATOR');
for (const program of [NATIVE, GENERATOR])
    assert.ok(existsSync(program), `${program} is missing: build the linux preset first`);
const WORK_DIR = join(env('ZEMBRIK_TEST_DIR'), 'package');
const PACKAGE = join(WEB_DIR, 'package');
const BIN = join(PACKAGE, 'bin', 'zembrik.js');
mkdirSync(WORK_DIR, { recursive: true });

const zembrik = await import(join(PACKAGE, 'index.js'));
const { totalMilliseconds, resultText, textToNumber, convertLines, ConvertLinesStream, explain, textsFor } = zembrik;
// Node.js loads an ES module with require() from 20.19 and 22.12; 18 never does.
const NODE_MAJOR = Number(process.versions.node.split('.')[0]);
const HAS_REQUIRE_ESM = NODE_MAJOR >= 20;

// The seed and size of the command line's differential sample (tests/cli/run-differential).
const SEED = '0x5A454D4252494B';
const SAMPLE_LINES = '200000';

function native(input, args = []) {
    const run = spawnSync(NATIVE, args, { input, maxBuffer: 1 << 30 });
    assert.equal(run.error, undefined);
    return run;
}

// The native program's standard error as the package's command and convertLines say it.
function renamed(bytes) {
    return bytes.toString('latin1').replaceAll('zembrik-cli: ', 'zembrik: ');
}

function messageLines(stderr) {
    const lines = renamed(stderr).split('\n');
    assert.equal(lines.pop(), '');
    return lines;
}

// The module holds, beside the steps of a total that the page explains, the rules of tables
// (their options, fields by name, quoted line ends, rows written back); the command's usage and
// help come with the package, not in it. The page carries it gzipped.
test('the module imports nothing and stays within 32 KiB; the page within 96 KiB', () => {
    const bytes = readFileSync(env('ZEMBRIK_WASM'));
    const module = new WebAssembly.Module(bytes);
    assert.deepEqual(WebAssembly.Module.imports(module), []);
    assert.ok(bytes.length <= 32 * 1024, `module ${bytes.length} bytes`);
    const page = statSync(join(WEB_DIR, 'zembrik.html')).size;
    assert.ok(page <= 96 * 1024, `page ${page} bytes`);
    // The package holds the same module, as base64, and the page the same gzipped.
    const core = readFileSync(join(PACKAGE, 'core.js'), 'utf8');
    assert.ok(core.includes(`'${bytes.toString('base64')}'`));
    const packed = /const MODULE_GZIP_BASE64 = '([A-Za-z0-9+/=]+)';/.exec(readFileSync(join(WEB_DIR, 'zembrik.html'), 'utf8'));
    assert.ok(packed && gunzipSync(Buffer.from(packed[1], 'base64')).equals(bytes), 'the page holds another module');
});

test("the README gives the page's and the module's sizes as the build makes them", () => {
    const readme = readFileSync(new URL('../../README.md', import.meta.url), 'utf8');
    const said = readme.match(/The page is one HTML file \(([\d,]+) bytes\) with the module \(([\d,]+) bytes\)/);
    assert.ok(said, 'the README says no sizes');
    const figure = bytes => bytes.toLocaleString('en-US');
    assert.equal(said[1], figure(statSync(join(WEB_DIR, 'zembrik.html')).size), 'the page');
    assert.equal(said[2], figure(statSync(env('ZEMBRIK_WASM')).size), 'the module');
});

test('exact cases', () => {
    const cases = [
        // hours, minutes, seconds, total or null for out of range, why
        ['1', '0', '0.7', 3600700, 'the sum rounds up to 3600700'],
        ['0', '0', '0.7', 699, '0.7 s is just below 700 ms'],
        ['0', '1', '0.7', 60699, '1 min + 0.7 s stays below'],
        [1, 0, 0.7, 3600700, 'numbers read as their text'],
        [0, 0, 0.7, 699, 'String(0.7) is "0.7"'],
        [0, 0, 0.009, 8, '0.009 s'],
        ['-1', '0', '-0.5', -3600500, 'negative'],
        ['596', '31', '23.647', 2147483647, 'the largest total'],
        ['-596', '-31', '-23.648', -2147483648, 'the smallest total'],
        ['-596', '-31', '-23.649', null, 'one below the smallest'],
        ['600', '0', '0', null, 'out of range'],
        ['597', '-60', '0', 2145600000, 'hours and minutes add exactly'],
        ['inf', '0', '0', 0, 'inf reads as 0'],
        ['+INF', '0', '0', null, '+INF is out of range'],
        ['1,5', '0', '0', 3600000, '1,5 reads as 1'],
        ['', '', '', 0, 'empty texts'],
        ['0'.repeat(254) + '1'.repeat(46), '0', '0.7', 699, 'a text is cut to 254 bytes'],
        ['0'.repeat(253) + '1', '0', '0', 3600000, 'a text of 254 bytes is whole'],
        ['0'.repeat(254) + '1', '0', '0.7', 699, 'a text of 255 bytes loses its last'],
        ['0'.repeat(253) + '1é', '0', '0', 3600000, 'non-ASCII after 254 bytes'],
        ['é' + '0'.repeat(300), '1', '0', 60000, 'non-ASCII at the start of a long text'],
        ['1' + 'é'.repeat(126) + '5', '0', '0', 3600000, 'a long text of two-byte characters'],
        ['1é', '0', '0', 3600000, 'a character beyond ASCII ends the number'],
        ['0'.repeat(253) + 'é', '0', '0', 0, 'a character cut by the 254-byte limit'],
        ['1\u00005', '0', '0.7', 3600700, 'a NUL ends the text'],
        [1e21, 0, 0, null, 'String(1e21) is "1e+21"'],
        [0, 0, 5e-7, 0, 'String(5e-7) is "5e-7"'],
        [-0, 0, 0, 0, 'String(-0) is "0"'],
        ['NaN', '0', 'Infinity', 0, 'the texts "NaN" and "Infinity" hold no number'],
        [0, 0, Number.MAX_VALUE, null, 'the largest finite number is read as its text'],
    ];
    for (const [hours, minutes, seconds, total, why] of cases) {
        if (total === null) {
            assert.throws(() => totalMilliseconds(hours, minutes, seconds), RangeError, why);
            assert.equal(resultText(hours, minutes, seconds), '=範囲外', why);
        } else {
            assert.equal(totalMilliseconds(hours, minutes, seconds), total, why);
            assert.equal(resultText(hours, minutes, seconds), `=${total}ミリ秒`, why);
        }
    }
});

test('textToNumber: the double that a box reads', () => {
    const cases = [
        ['0.7', 0.7], ['23.647', 23.647], ['-0.5', -0.5], ['1e3', 1000], ['', 0], ['x', 0],
        ['1,5', 1], ['  12', 12], ['+INF', Infinity], ['-INF', -Infinity], ['-inf', 0], ['NAN', 0],
        ['1e400', Infinity],
        ['0.1', 0.1], [0.1, 0.1], [0.7, 0.7], ['9007199254740993', 9007199254740992],
    ];
    for (const [text, value] of cases)
        assert.ok(Object.is(textToNumber(text), value), `${JSON.stringify(text)}: ${textToNumber(text)}, expected ${value}`);
    assert.ok(Number.isNaN(textToNumber('+NAN')));
    assert.ok(Number.isNaN(textToNumber('-NAN')));
});

test('errors: TypeError for other types and for numbers that are not finite, RangeError out of range, each naming the value', () => {
    for (const bad of [null, undefined, 1n, {}, [], true, Symbol('s'), () => 0, NaN, Infinity, -Infinity]) {
        assert.throws(() => totalMilliseconds(bad, 0, 0), TypeError);
        assert.throws(() => totalMilliseconds(0, bad, 0), TypeError);
        assert.throws(() => totalMilliseconds(0, 0, bad), TypeError);
        assert.throws(() => resultText(0, 0, bad), TypeError);
        assert.throws(() => textToNumber(bad), TypeError);
    }
    const said = [
        [() => totalMilliseconds(0, 0, NaN), TypeError, 'seconds must be a finite number, not NaN'],
        [() => totalMilliseconds(Infinity, 0, 0), TypeError, 'hours must be a finite number, not Infinity'],
        [() => resultText(0, -Infinity, 0), TypeError, 'minutes must be a finite number, not -Infinity'],
        [() => textToNumber(NaN), TypeError, 'text must be a finite number, not NaN'],
        [() => totalMilliseconds({}, 0, 0), TypeError, 'hours must be a string or a number, not an Object'],
        [() => totalMilliseconds(0, [1], 0), TypeError, 'minutes must be a string or a number, not an Array'],
        [() => totalMilliseconds(0, 0, new Date(0)), TypeError, 'seconds must be a string or a number, not a Date'],
        [() => totalMilliseconds(0, 0, () => 0), TypeError, 'seconds must be a string or a number, not a function'],
        [() => totalMilliseconds(null, 0, 0), TypeError, 'hours must be a string or a number, not null'],
        [() => totalMilliseconds(0, 0), TypeError, 'seconds must be a string or a number, not undefined'],
        [() => totalMilliseconds(true, 0, 0), TypeError, 'hours must be a string or a number, not true'],
        [() => totalMilliseconds(1n, 0, 0), TypeError, 'hours must be a string or a number, not 1n'],
        [() => totalMilliseconds(Symbol('s'), 0, 0), TypeError, 'hours must be a string or a number, not Symbol(s)'],
        [() => totalMilliseconds(600, 0, 0), RangeError, 'the total of 600 h, 0 min and 0 s is out of range'],
        [() => totalMilliseconds('0', '0', '+NAN'), RangeError, 'the total of "0" h, "0" min and "+NAN" s is out of range'],
        [() => totalMilliseconds('9'.repeat(300), 0, 0), RangeError, `the total of "${'9'.repeat(40)}…" h, 0 min and 0 s is out of range`],
        [() => convertLines(7), TypeError, 'input must be a string, an ArrayBuffer or a typed array, not 7'],
        [() => convertLines({ byteLength: 0 }), TypeError, 'input must be a string, an ArrayBuffer or a typed array, not an Object'],
    ];
    for (const [call, kind, message] of said)
        assert.throws(call, error => error.constructor === kind && error.message === message, message);
    for (const bad of [null, undefined, 7, {}, [1, 2], true])
        assert.throws(() => convertLines(bad), TypeError);
    // An error leaves nothing behind: the next call reads its own texts.
    assert.equal(totalMilliseconds(0, 0, 0.7), 699);
});

test("the command line's generated sample: convertLines gives zembrik-cli's answers line for line", () => {
    const names = ['sample-input.txt', 'sample-expected.txt', 'sample-expected-errors.txt'];
    const generated = spawnSync(GENERATOR, [SEED, SAMPLE_LINES, ...names], { cwd: WORK_DIR });
    assert.equal(generated.status, 0);
    const input = readFileSync(join(WORK_DIR, names[0]));
    const expected = native(input);
    assert.ok(expected.stdout.length > 0);
    for (const form of [input, new Uint8Array(input), input.buffer.slice(input.byteOffset, input.byteOffset + input.length)]) {
        const got = convertLines(form);
        assert.equal(got.status, expected.status);
        const messages = messageLines(expected.stderr);
        assert.ok(messages.length > 10000);
        assert.deepEqual(got.messages, messages.slice(0, 10000), 'the first 10,000 messages');
        assert.equal(got.messageCount, messages.length);
        if (got.output !== expected.stdout.toString('latin1')) {
            const gotLines = got.output.split('\n');
            const expectedLines = expected.stdout.toString('latin1').split('\n');
            const at = gotLines.findIndex((line, i) => line !== expectedLines[i]);
            assert.fail(`line ${at + 1}: ${JSON.stringify(gotLines[at])}, expected ${JSON.stringify(expectedLines[at])}`);
        }
    }
});

// The bytes through a ConvertLinesStream, cut into chunks of the sizes that chunkSize(i) gives
// for the i-th chunk, and its answers gathered.
async function streamed(input, chunkSize) {
    const messages = [];
    const converter = new ConvertLinesStream({ message: text => messages.push(text) });
    const chunks = [];
    const gathered = converter.readable.pipeTo(new WritableStream({ write: chunk => chunks.push(chunk) }));
    const writer = converter.writable.getWriter();
    for (let from = 0, i = 0; from < input.length; ++i) {
        const size = chunkSize(i);
        // Each write awaited, as a source with backpressure writes: Node.js's web streams take a
        // long queue of chunks in time that grows with its square.
        await writer.write(input.subarray(from, from + size));
        from += size;
    }
    await writer.close();
    await gathered;
    return { output: Buffer.concat(chunks).toString('latin1'), status: converter.status, messages };
}

test("the stream converter: the sample in chunks of every size from 1 byte to 1 MiB gives convertLines' output", async () => {
    const input = readFileSync(join(WORK_DIR, 'sample-input.txt'));
    const whole = convertLines(input);
    const below = random(12345);
    const cuts = [
        ['sizes 1, 2, 3 and on, each once', i => i + 1],
        ['one byte at a time, over the first 1,000,000 bytes', () => 1, 1000000],
        ...[255, 4095, 65535, 65536, 65537, 1 << 20].map(size => [`${size} bytes`, () => size]),
        ['sizes drawn from 1 to 1 MiB', () => 1 + below(1 << 20)],
    ];
    for (const [why, chunkSize, length] of cuts) {
        const part = length ? input.subarray(0, length) : input;
        const expected = length ? convertLines(part) : whole;
        const got = await streamed(part, chunkSize);
        assert.equal(got.status, expected.status, why);
        assert.equal(got.messages.length, expected.messageCount, why);
        assert.deepEqual(got.messages.slice(0, 10000), expected.messages, why);
        if (got.output !== expected.output)
            assert.fail(`${why}: the output differs from byte ${[...got.output].findIndex((c, i) => c !== expected.output[i])}`);
    }
});

test('the stream converter: answers each chunk as it comes, keeps two streams apart, refuses strings', async () => {
    const converter = new ConvertLinesStream();
    assert.equal(converter.status, null);
    const reader = converter.readable.getReader();
    const writer = converter.writable.getWriter();
    // A second stream between the first's chunks: each has its line in progress of its own.
    const other = new ConvertLinesStream();
    const otherWriter = other.writable.getWriter();
    const otherOutput = new Response(other.readable).text();
    writer.write(new TextEncoder().encode('1 0 0.7\n0 0 0.'));
    assert.equal(new TextDecoder().decode((await reader.read()).value), '3600700\n');
    await otherWriter.write(new TextEncoder().encode('0 1 0'));
    writer.write(new TextEncoder().encode('7\n'));
    assert.equal(new TextDecoder().decode((await reader.read()).value), '699\n');
    await otherWriter.write(new TextEncoder().encode('.7\n2,30'));
    await otherWriter.close();
    assert.equal(await otherOutput, '60699\ninvalid\n');
    assert.equal(other.status, 1);
    writer.close();
    assert.equal((await reader.read()).done, true);
    assert.equal(converter.status, 0);

    const refusing = new ConvertLinesStream();
    const refused = refusing.readable.getReader().read();
    await assert.rejects(refusing.writable.getWriter().write('1 0 0.7\n'), { name: 'TypeError', message: /TextEncoderStream/ });
    await assert.rejects(refused, TypeError);
    assert.throws(() => new ConvertLinesStream({ message: 'log' }), { name: 'TypeError', message: 'message must be a function, not string' });
});

test("bytes from another realm (a vm context): its ArrayBuffer and its typed arrays", () => {
    const text = '1 0 0.7\n2,30\n';
    const expected = convertLines(text);
    const buffer = runInNewContext('new Uint8Array(bytes).buffer', { bytes: [...Buffer.from(text)] });
    assert.equal(buffer instanceof ArrayBuffer, false);
    assert.deepEqual(convertLines(buffer), expected);
    const view = runInNewContext('new Uint8Array(buffer, 0)', { buffer });
    assert.deepEqual(convertLines(view), expected);
    const data = runInNewContext('new DataView(buffer, 8)', { buffer });
    assert.deepEqual(convertLines(data).output, 'invalid\n');
    // A look-alike is not an ArrayBuffer.
    assert.throws(() => convertLines({ [Symbol.toStringTag]: 'ArrayBuffer', byteLength: 1 }), TypeError);
});

test('large inputs: the messages bounded, a RangeError of its own beyond one call', () => {
    const lines = Buffer.alloc(1e8, 'x\n');
    const got = convertLines(lines);
    assert.equal(got.status, 1);
    assert.equal(got.output.length, 4e8);
    assert.equal(got.output.slice(-16), 'invalid\ninvalid\n');
    assert.equal(got.messages.length, 10000);
    assert.equal(got.messages[9999], 'zembrik: line 10000: 1 field, expected 3');
    assert.equal(got.messageCount, 5e7);
    const beyond = { name: 'RangeError', message: /^convertLines takes at most 100000000 bytes, not 100000001: .*ConvertLinesStream/ };
    assert.throws(() => convertLines(new Uint8Array(1e8 + 1)), beyond);
    assert.throws(() => convertLines('1'.repeat(1e8 + 1)), beyond);
    // A string within the limit whose UTF-8 form is beyond it.
    assert.throws(() => convertLines('é'.repeat(5e7 + 1)), { name: 'RangeError', message: /not 100000002:/ });
});

// A script under --expose-gc that prints the memory that Node.js counts as it goes.
function memoryAfter(body) {
    const script = `
        const { totalMilliseconds, convertLines } = await import(${JSON.stringify(join(PACKAGE, 'index.js'))});
        const used = () => { const { arrayBuffers, heapUsed } = process.memoryUsage(); return arrayBuffers + heapUsed; };
        // Collections, with time between them: V8 frees an ArrayBuffer's memory on a thread of
        // its own, after the collection that finds it unused.
        const settle = async () => { for (let i = 0; i < 10; ++i) { gc(); await new Promise(done => setTimeout(done, 20)); } };
        totalMilliseconds(0, 0, 0.7);
        convertLines('1 0 0.7\\n');
        await settle();
        const before = used();
        ${body}
        await settle();
        console.log(JSON.stringify({ grown: (used() - before) / 1048576 }));`;
    const run = spawnSync(process.execPath, ['--expose-gc', '--input-type=module', '-e', script], { encoding: 'utf8' });
    assert.equal(run.stderr, '');
    return JSON.parse(run.stdout).grown;
}

test('memory: a 64 MB call gives its memory back, and a long text costs only the bytes read', () => {
    const grown = memoryAfter(`
        let input = Buffer.alloc(64e6, '1,0,0.7\\n0 1 0.7\\nx\\n');
        let answers = convertLines(input);
        if (answers.output.length < 2e7) throw new Error('short output');
        input = answers = null;
        convertLines('1 0 0.7\\n');`);
    assert.ok(grown < 4, `${grown.toFixed(1)} MiB more after the call`);
    // Straight after the call, before any collection: a text of 10^8 bytes was not encoded whole.
    const long = memoryAfter(`
        const text = 'é' + '0'.repeat(1e8);
        text.charCodeAt(5e7);
        gc();
        const withText = used();
        totalMilliseconds(0, 0, text);
        if ((used() - withText) / 1048576 > 1) throw new Error('the text was encoded whole');`);
    assert.ok(long > 90, `the text itself takes ${long.toFixed(1)} MiB`);
});

test("the package's command on the sample through standard input", () => {
    const input = readFileSync(join(WORK_DIR, 'sample-input.txt'));
    const expected = native(input);
    const got = spawnSync(process.execPath, [BIN], { input, maxBuffer: 1 << 30 });
    assert.equal(got.status, expected.status);
    assert.ok(got.stdout.equals(expected.stdout), 'standard output differs');
    assert.equal(got.stderr.toString('latin1'), renamed(expected.stderr));
});

// A small generator with a fixed seed, so that every run meets the same texts.
function random(seed) {
    let state = BigInt(seed);
    return limit => {
        state = (state * 6364136223846793005n + 1442695040888963407n) & 0xFFFFFFFFFFFFFFFFn;
        return Number(state >> 33n) % limit;
    };
}

// Texts as people type them and as they mistype them, with characters beyond ASCII and lengths
// across the box's 254 bytes; none holds a tab, a comma, a line end or a NUL, so that a
// tab-separated line carries it to the native program whole.
function randomText(below) {
    const pieces = ['0', '1', '5', '9', '00', '23', '596', '.', '.7', '-', '+', 'e', 'E3', 'e-2', ' ', 'inf', 'INF',
        'NAN', '+NAN', 'nan', '"', 'x', 'é', 'ミ', '\u00a0', '😀', '0'.repeat(30), '9'.repeat(25)];
    let text = '';
    const count = below(4) === 0 ? 40 + below(80) : below(6);
    for (let i = 0; i < count; ++i)
        text += pieces[below(pieces.length)];
    return text;
}

function randomNumber(below) {
    const kinds = [
        () => below(1000) / 1000,
        () => below(100000) / 7,
        () => (below(2) ? -1 : 1) * below(1 << 30) / (1 << below(31)),
        () => Number(`${below(1000)}e${below(60) - 30}`),
        () => [0.7, 0.009, 23.647, 596, 1e21, 5e-7, -0, NaN, Infinity, -Infinity, Number.MAX_VALUE, Number.MIN_VALUE][below(12)],
    ];
    return kinds[below(kinds.length)]();
}

// The same texts through totalMilliseconds and, as tab-separated lines, through zembrik-cli; a
// number that is not finite is refused, naming the first such argument.
function compareWithNative(cases) {
    const lines = cases.map(texts => texts.map(String).join('\t')).join('\n') + '\n';
    const answers = native(Buffer.from(lines, 'utf8')).stdout.toString('latin1').split('\n');
    let refused = 0;
    cases.forEach((texts, i) => {
        const answer = answers[i];
        const notFinite = texts.findIndex(text => typeof text === 'number' && !Number.isFinite(text));
        if (notFinite >= 0) {
            const message = `${['hours', 'minutes', 'seconds'][notFinite]} must be a finite number, not ${texts[notFinite]}`;
            assert.throws(() => totalMilliseconds(...texts), { name: 'TypeError', message });
            ++refused;
            return;
        }
        if (answer === '')
            return;   // three texts of spaces only: a blank line to the native program
        let got;
        try {
            got = String(totalMilliseconds(...texts));
        } catch (error) {
            assert.ok(error instanceof RangeError);
            got = 'out-of-range';
        }
        assert.equal(got, answer, `texts ${JSON.stringify(texts)}`);
    });
    return refused;
}

test('generated texts: totalMilliseconds gives what zembrik-cli gives for them', () => {
    const below = random(20261225);
    const cases = [];
    for (let i = 0; i < 50000; ++i)
        cases.push([randomText(below), randomText(below), randomText(below)]);
    compareWithNative(cases);
});

test('generated numbers: totalMilliseconds reads each as its JavaScript text', () => {
    const below = random(7);
    const cases = [];
    for (let i = 0; i < 50000; ++i)
        cases.push([randomNumber(below), randomNumber(below), randomNumber(below)]);
    assert.ok(compareWithNative(cases) > 0, 'some numbers are not finite');
});

test('convertLines of a string takes its UTF-8 bytes', () => {
    const text = 'hours,minutes,seconds\r\n1,0,0.7\r\n0,1,"0.7"\r\n2,30\r\n600,0,0\r\n\r\n1:00 é 0.7\n１ 0 0\n\t\n';
    const expected = native(Buffer.from(text, 'utf8'));
    const got = convertLines(text);
    assert.equal(got.output, expected.stdout.toString('latin1'));
    assert.equal(got.status, expected.status);
    assert.deepEqual(got.messages, messageLines(expected.stderr));
    assert.equal(got.messageCount, got.messages.length);
    assert.deepEqual(convertLines(''), { output: '', status: 0, messages: [], messageCount: 0 });
    assert.deepEqual(Object.keys(got).sort(), ['messageCount', 'messages', 'output', 'status']);
});

test("convertLines takes a table's options and gives zembrik-cli's answers, messages and status for them", () => {
    const table = '\ufeffname,hours,minutes,seconds,note\r\nÅsa,1,0,0.7,"first, fast"\r\n"two\r\nlines",0,1,0.7,x\r\n' +
        'Bob,2\r\n\r\nEve,600,0,0,"a ""q"""\r\n1 0 0.7';
    const cases = [
        [{ header: true, fields: ['hours', 'minutes', 'seconds'], append: true }, ['--header', '--fields=hours,minutes,seconds', '--append']],
        [{ header: true, fields: 'hours,minutes,seconds' }, ['--header', '--fields=hours,minutes,seconds']],
        [{ fields: [2, 3, 4], append: true }, ['--fields=2,3,4', '--append']],
        [{ fields: 3, append: true }, ['--fields=3', '--append']],
        [{ append: true }, ['--append']],
        [{ header: true, append: false }, ['--header']],
        [{}, []],
        [{ header: true, fields: ['hours', 'mins', 'seconds'] }, ['--header', '--fields=hours,mins,seconds']],
        // Wrong calls, which zembrik-cli refuses before it reads: it is given no input, which it
        // might close before taking.
        [{ fields: [1, 2] }, ['--fields=1,2'], ''],
        [{ fields: [0, 1, 2] }, ['--fields=0,1,2'], ''],
        [{ fields: ['hours', 'minutes', 'seconds'] }, ['--fields=hours,minutes,seconds'], ''],
    ];
    for (const [options, args, nativeInput = table] of cases) {
        const what = args.join(' ') || 'no options';
        for (const input of [table, Buffer.from(table, 'utf8')]) {
            const expected = native(Buffer.from(nativeInput, 'utf8'), args);
            const got = convertLines(input, options);
            assert.equal(got.status, expected.status, what);
            if (expected.status === 2) {
                assert.equal(got.output, '', what);
                assert.deepEqual(got.messages, [messageLines(expected.stderr)[0]], what);
            } else {
                assert.equal(got.output, expected.stdout.toString('utf8'), what);
                assert.deepEqual(got.messages, messageLines(expected.stderr), what);
            }
        }
    }
    assert.throws(() => convertLines('', 'header'), { name: 'TypeError', message: 'options must be an object, not string' });
    assert.throws(() => convertLines('', { fields: {} }), { name: 'TypeError', message: 'fields must be a list of names or numbers, not object' });
    assert.throws(() => convertLines('', null), { name: 'TypeError', message: 'options must be an object, not null' });
});

// zembrik-cli's help lists one option of its own, --jobs=N, which the package's command lacks.
const withoutJobs = (help) => help.replace(/ {6}--jobs=N [^\n]*\n(?: {21}[^\n]*\n)*/, '');

test("the package's command: its help, usage and version are zembrik-cli's under its own name, without --jobs", () => {
    for (const args of [['--help'], ['-h'], ['--version'], ['1'], ['1', '0'], ['1', '0', '0', '0']]) {
        const expected = native(Buffer.alloc(0), args);
        const got = spawnSync(process.execPath, [BIN, ...args], { input: '' });
        assert.equal(got.status, expected.status, args.join(' '));
        assert.equal(got.stdout.toString('latin1'), withoutJobs(expected.stdout.toString('latin1')).replaceAll('zembrik-cli', 'zembrik'), args.join(' '));
        assert.equal(got.stderr.toString('latin1'), expected.stderr.toString('latin1').replaceAll('zembrik-cli', 'zembrik'), args.join(' '));
    }
});

const TOOLS = join(new URL('.', import.meta.url).pathname, 'node_modules');

// A project of a user's, with the packed tarball installed into it from disk.
let installedProject = null;
function installed() {
    if (installedProject)
        return installedProject;
    const project = join(WORK_DIR, 'installed');
    rmSync(project, { recursive: true, force: true });
    mkdirSync(project, { recursive: true });
    const npm = (...args) => {
        const run = spawnSync('npm', args, { cwd: project, encoding: 'utf8' });
        assert.equal(run.status, 0, `npm ${args.join(' ')}: ${run.stderr}`);
        return run.stdout;
    };
    const packed = npm('pack', '--silent', '--pack-destination', project, PACKAGE).trim();
    assert.equal(packed, `zembrik-${env('ZEMBRIK_VERSION')}.tgz`);
    writeFileSync(join(project, 'package.json'), '{"name": "uses-zembrik", "private": true, "type": "module"}\n');
    npm('install', '--offline', '--no-audit', '--no-fund', `./${packed}`);
    const installedPackage = join(project, 'node_modules', 'zembrik');
    assert.deepEqual(readdirSync(installedPackage).sort(), ['LICENSE', 'README.md', 'bin', 'core.js', 'index.d.ts', 'index.js', 'package.json']);
    const manifest = JSON.parse(readFileSync(join(installedPackage, 'package.json'), 'utf8'));
    assert.deepEqual(manifest.dependencies ?? {}, {});
    installedProject = project;
    return project;
}

// What the consumers print: the three calls' answers.
const USED = '3600700 =699ミリ秒 {"output":"3600700\\ninvalid\\n","status":1,"messages":["zembrik: line 2: 2 fields, expected 3"],"messageCount":1}\n';

test('the packed tarball, installed: imported by its name, required where Node.js has require(esm), npx zembrik', () => {
    const project = installed();
    const calls = "console.log(totalMilliseconds('1', '0', '0.7'), resultText(0, 0, 0.7), JSON.stringify(convertLines('1:00:00.7\\n2,30\\n')));\n";
    writeFileSync(join(project, 'use.js'), "import { totalMilliseconds, resultText, convertLines } from 'zembrik';\n" + calls);
    writeFileSync(join(project, 'use.cjs'), "const { totalMilliseconds, resultText, convertLines } = require('zembrik');\n" + calls);
    const used = spawnSync(process.execPath, ['use.js'], { cwd: project, encoding: 'utf8' });
    assert.equal(used.stderr, '');
    assert.equal(used.stdout, USED);
    const required = spawnSync(process.execPath, ['use.cjs'], { cwd: project, encoding: 'utf8' });
    if (HAS_REQUIRE_ESM) {
        assert.equal(required.stderr, '');
        assert.equal(required.stdout, USED);
    } else {
        assert.match(required.stderr, /ERR_REQUIRE_ESM/);
    }
    const npx = spawnSync('npx', ['--offline', 'zembrik', '1', '0', '0.7'], { cwd: project, encoding: 'utf8' });
    assert.equal(npx.stdout, '3600700\n');
    assert.equal(npx.status, 0);
    const piped = spawnSync('npx', ['--offline', 'zembrik'], { cwd: project, input: '0:1:0.7\n600,0,0\n', encoding: 'utf8' });
    assert.equal(piped.stdout, '60699\nout-of-range\n');
    assert.equal(piped.status, 1);
});

// A consumer's use of every declaration, and what the declarations refuse.
const TYPED = [
    "import { totalMilliseconds, resultText, textToNumber, convertLines, ConvertLinesStream, type ConvertedLines, type DurationText } from 'zembrik';",
    "const total: number = totalMilliseconds('1', 0, 0.7);",
    "const text: string = resultText(0, 0, '0.7');",
    "const value: number = textToNumber(0.7);",
    "const lines: ConvertedLines = convertLines(new Uint8Array([49, 10]));",
    "const fromBuffer: ConvertedLines = convertLines(new ArrayBuffer(0));",
    "const status: 0 | 1 | 2 = lines.status;",
    "const table: ConvertedLines = convertLines('h,m,s\\n', { header: true, fields: ['h', 'm', 3], append: true });",
    "const byList: ConvertedLines = convertLines('', { fields: '3,4,5' });",
    "const messages: string[] = lines.messages;",
    "const messageCount: number = lines.messageCount;",
    "const output: string = fromBuffer.output;",
    "const box: DurationText = 'x';",
    "const stream = new ConvertLinesStream({ message: (said: string) => console.log(said) });",
    "const streamStatus: 0 | 1 | 2 | null = stream.status;",
    "const tableStream = new ConvertLinesStream({ header: true, fields: [3, 4, 5], append: true });",
    "const answers: ReadableStream<Uint8Array> = stream.readable;",
    "const writer: WritableStreamDefaultWriter<ArrayBuffer | ArrayBufferView> = stream.writable.getWriter();",
    "const plain: TransformStream<Uint8Array, Uint8Array> = new ConvertLinesStream();",
    '// Never called: what the declarations refuse.',
    'function refused(): void {',
    '// @ts-expect-error a boolean is no text',
    'totalMilliseconds(true, 0, 0);',
    '// @ts-expect-error three texts, not two',
    "resultText('1', '0');",
    '// @ts-expect-error no numbers as input',
    'convertLines(7);',
    '// @ts-expect-error strings go through a TextEncoderStream first',
    "writer.write('1 0 0.7');",
    '// @ts-expect-error an option that is not one',
    "convertLines('', { headers: true });",
    '// @ts-expect-error fields are names or numbers',
    "convertLines('', { fields: [true] });",
    '// @ts-expect-error the messages go to a function',
    "new ConvertLinesStream({ message: 'log' });",
    '}',
    "console.log(total, text, value, status, messageCount, messages.length, output === '', box, streamStatus, answers instanceof ReadableStream, plain instanceof TransformStream, typeof refused);",
    '',
].join('\n');

function tsc(project, ...args) {
    const checked = spawnSync(process.execPath, [join(TOOLS, 'typescript', 'bin', 'tsc'), '--strict', '--target', 'es2022', ...args],
        { cwd: project, encoding: 'utf8' });
    assert.equal(checked.stdout + checked.stderr, '', args.join(' '));
    assert.equal(checked.status, 0);
}

test('the declarations: TypeScript takes the API as documented and refuses what it refuses, for ES modules and CommonJS (nodenext) and for bundlers', () => {
    const project = installed();
    const typed = join(project, 'typed');
    rmSync(typed, { recursive: true, force: true });
    mkdirSync(typed);
    for (const name of ['consumer.mts', 'consumer.cts', 'bundled.ts'])
        writeFileSync(join(typed, name), TYPED);
    // Compiled, and then run: a consumer that type-checks must load the package as it was compiled to.
    tsc(project, '--module', 'nodenext', '--moduleResolution', 'nodenext', '--outDir', 'typed/out', 'typed/consumer.mts', 'typed/consumer.cts');
    const expected = '3600700 =699ミリ秒 0.7 1 1 1 true x null true true function\n';
    for (const compiled of ['consumer.mjs', 'consumer.cjs']) {
        if (compiled.endsWith('.cjs') && !HAS_REQUIRE_ESM)
            continue;
        const run = spawnSync(process.execPath, [join(typed, 'out', compiled)], { cwd: project, encoding: 'utf8' });
        assert.equal(run.stderr, '', compiled);
        assert.equal(run.stdout, expected, compiled);
    }
    tsc(project, '--noEmit', '--module', 'esnext', '--moduleResolution', 'bundler', 'typed/bundled.ts');
});

test('a bundle: esbuild takes the package in whole, the module inside, with no loader and no file beside it', () => {
    const project = installed();
    const bundled = join(WORK_DIR, 'bundled');
    rmSync(bundled, { recursive: true, force: true });
    mkdirSync(bundled);
    for (const platform of ['browser', 'node']) {
        const out = join(bundled, `${platform}.mjs`);
        const run = spawnSync(join(TOOLS, '.bin', 'esbuild'), ['use.js', '--bundle', '--format=esm', `--platform=${platform}`, `--outfile=${out}`, '--log-level=warning'],
            { cwd: project, encoding: 'utf8' });
        assert.equal(run.status, 0, run.stderr);
        assert.deepEqual(readdirSync(bundled).filter(name => !name.endsWith('.mjs')), []);
        const used = spawnSync(process.execPath, [out], { cwd: bundled, encoding: 'utf8' });
        assert.equal(used.stderr, '');
        assert.equal(used.stdout, USED);
    }
});

// An exact decimal string as a fraction n / 10^k, for checks of exact products.
function rational(text) {
    const [whole, fraction = ''] = text.replace('-', '').split('.');
    const n = BigInt(whole + fraction) * (text.startsWith('-') ? -1n : 1n);
    return { n, k: fraction.length };
}

test("explain: the working of 0.7 s and of 1 h 0.7 s, every digit", () => {
    const alone = explain('0', '0', '0.7');
    assert.deepEqual(alone.seconds, { read: '0.7', number: '0.6999999999999999555910790149937383830547332763671875' });
    assert.equal(alone.product, '699.9999999999999555910790149937383830547332763671875');
    assert.equal(alone.sum, alone.product);
    assert.equal(alone.total, 699);
    const hour = explain(1, 0, 0.7);
    assert.deepEqual([hour.wholeHours, hour.wholeMinutes], [1, 0]);
    assert.equal(hour.product, alone.product);
    assert.equal(hour.sum, '3600700');
    assert.equal(hour.total, 3600700);
    const minute = explain('0', '1.9', '0.7');
    assert.deepEqual(minute.minutes, { read: '1.9', number: '1.899999999999999911182158029987476766109466552734375' });
    assert.equal(minute.wholeMinutes, 1);
    assert.equal(minute.total, 60699);
    assert.ok(minute.sum.startsWith('60699.9999999999999'), minute.sum);
    // What the reading took, and where the total leaves the range.
    assert.equal(explain('0,7', '\uFF10\uFF0E\uFF17', '1:00:00.7').hours.read, '0');
    assert.equal(explain('0', '\uFF10\uFF0E\uFF17', '0').minutes.read, '');
    assert.equal(explain('0', '0', ' 12abc').seconds.read, ' 12');
    const far = explain('600', '0', '+INF');
    assert.deepEqual([far.wholeHours, far.product, far.sum, far.total], [600, 'Infinity', null, null]);
    assert.deepEqual([explain('1e10', 0, 0).wholeHours, explain('1e10', 0, 0).total], [null, null]);
});

test("explain on generated texts: its totals are zembrik-cli's, its numbers the doubles read, its products exact", () => {
    const below = random(20270101);
    const cases = [];
    for (let i = 0; i < 20000; ++i)
        cases.push([randomText(below), randomText(below), randomText(below)]);
    const lines = cases.map(texts => texts.join('\t')).join('\n') + '\n';
    const answers = native(Buffer.from(lines, 'utf8')).stdout.toString('latin1').split('\n');
    cases.forEach(([h, m, s], i) => {
        const steps = explain(h, m, s);
        if (answers[i] !== '')   // three texts of spaces only: a blank line to the native program
            assert.equal(steps.total === null ? 'out-of-range' : String(steps.total), answers[i], JSON.stringify([h, m, s]));
        assert.ok(Object.is(Number(steps.seconds.number), textToNumber(s)) || Number.isNaN(textToNumber(s)), s);
        assert.ok(s.startsWith(steps.seconds.read));
        if (/^-?[0-9.]+$/.test(steps.product)) {
            const x = rational(steps.seconds.number);
            const p = rational(steps.product);
            // number × 1000 == product, exactly: n1 × 1000 × 10^k2 == n2 × 10^k1.
            assert.equal(x.n * 1000n * 10n ** BigInt(p.k), p.n * 10n ** BigInt(x.k), `${s}: ${steps.product}`);
        }
    });
});

test('textsFor: texts that give the total, checked by zembrik-cli, and its errors', () => {
    assert.deepEqual(textsFor(700), { hours: '0', minutes: '0', seconds: '0.7001', hms: '0:00:00.700' });
    assert.deepEqual(textsFor(3600700), { hours: '1', minutes: '0', seconds: '0.7', hms: '1:00:00.700' });
    assert.deepEqual(textsFor(-3600500), { hours: '-1', minutes: '0', seconds: '-0.5', hms: '-1:00:00.500' });
    const totals = [];
    for (let n = -3000; n <= 3000; ++n)
        totals.push(n);
    for (let i = 0; i < 20000; ++i)
        totals.push(Math.floor(Math.random() * 4294967296) - 2147483648);
    totals.push(-2147483648, 2147483647);
    const input = totals.map(n => { const t = textsFor(n); return `${t.hours} ${t.minutes} ${t.seconds}`; }).join('\n') + '\n';
    assert.deepEqual(native(input).stdout.toString('latin1').split('\n').slice(0, -1), totals.map(String));
    for (const wrong of [0.5, NaN, Infinity, '700', 700n, null])
        assert.throws(() => textsFor(wrong), TypeError, String(wrong));
    for (const far of [2147483648, -2147483649, 1e12])
        assert.throws(() => textsFor(far), RangeError, String(far));
});
