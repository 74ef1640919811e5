// The page in a real browser, Debian's chromium or firefox-esr (ZEMBRIK_BROWSER), headless,
// opened from disk as a person opens the file: boxes and buttons found by their labels, typing,
// 計算 and Enter, the language by the browser's preference, the link and the switch, pasted lines
// and a chosen file against the native zembrik-cli, the saved file byte for byte, no request
// leaving the page, no sideways scroll at 320 px; the clipboard over a local http server (a
// file:// page has no origin to grant it to). Saves a picture of the page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const env = name => {
    const value = process.env[name];
    assert.ok(value, `${name} is not set (the wasm build's ctest sets it)`);
    return value;
};
const BROWSER = env('ZEMBRIK_BROWSER');
const PAGE_PATH = join(env('ZEMBRIK_WEB_DIR'), 'zembrik.html');
const PAGE_URL = pathToFileURL(PAGE_PATH).href;
const NATIVE = env('ZEMBRIK_NATIVE_CLI');
const GENERATOR = env('ZEMBRIK_SAMPLE_GENERATOR');
for (const program of [NATIVE, GENERATOR])
    assert.ok(existsSync(program), `${program} is missing: build the linux preset first`);
const WORK_DIR = join(env('ZEMBRIK_TEST_DIR'), `page-${BROWSER}`);
const DOWNLOADS = join(WORK_DIR, 'downloads');
rmSync(WORK_DIR, { recursive: true, force: true });
mkdirSync(DOWNLOADS, { recursive: true });

const SEED = '0x5A454D4252494B';   // the command line's differential sample
const CHROMIUM = BROWSER === 'chromium';

function launch(language) {
    if (CHROMIUM) {
        return puppeteer.launch({
            browser: 'chrome', executablePath: '/usr/bin/chromium', headless: true,
            args: ['--no-sandbox', ...(language ? [`--accept-lang=${language}`] : [])],
        });
    }
    return puppeteer.launch({
        browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
        extraPrefsFirefox: {
            ...(language ? { 'intl.accept_languages': language } : {}),
            'browser.download.folderList': 2,
            'browser.download.dir': DOWNLOADS,
            'browser.download.useDownloadDir': true,
            'browser.download.always_ask_before_handling_new_types': false,
            'browser.helperApps.neverAsk.saveToDisk': 'text/plain',
        },
    });
}

function native(input, args = []) {
    const run = spawnSync(NATIVE, args, { input, maxBuffer: 1 << 30 });
    assert.equal(run.error, undefined);
    return { output: run.stdout.toString('latin1'), status: run.status };
}

function counts(output) {
    const lines = output.split('\n');
    return {
        lines: lines.length - 1,
        invalid: lines.filter(line => line === 'invalid').length,
        outOfRange: lines.filter(line => line === 'out-of-range').length,
    };
}

// Numbers below the limit asked for, the same ones for the same seed.
function numbersBelow(seed) {
    let state = seed >>> 0;
    return limit => {
        state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
        return state % limit;
    };
}

// Durations as people type and paste them, with mistakes, fixed by their seed.
function generatedLines(count, seed) {
    const below = numbersBelow(seed);
    const texts = ['0', '1', '2', '12', '596', '600', '-1', '0.7', '0.009', '23.647', '1e3', '', 'x', '１', '+INF', '1.5', '59.999'];
    const lines = [];
    for (let i = 0; i < count; ++i) {
        const fields = Array.from({ length: below(12) === 0 ? below(5) : 3 }, () => texts[below(texts.length)]);
        const separator = [' ', '\t', ',', '  '][below(4)];
        lines.push(fields.join(separator));
    }
    return lines.join('\n') + '\n';
}

// Lines that make a cut between two of a file's pieces hard: CR LF ends, byte order marks that
// begin a line, quoted CSV, tabs, H:M:S, blank lines, and mistakes.
const TRICKY_LINES = ['1 0 0.7', '1,0,0.7\r', '\xEF\xBB\xBF0 1 0.7', '\xEF\xBB\xBF1:00:00.7\r', '"0","1","0.7"', '"1:00:00.7"',
    '0\t0\t23.647\r', '', '\r', ' \t ', '600,0,0', '2,30', '\xEF\xBB', '0:01:00.700', 'x y z', '"0,5",1,"2"\r'];

// A five-column table's rows, as a spreadsheet writes them: quoted line ends (LF and CR LF),
// quoted quotes and commas, CR LF ends, UTF-8, a blank row, and rows short of a field or out of
// range. Each ends where it closes its quotes.
const TABLE_HEADER = 'name,hours,minutes,seconds,note\n';
const TABLE_ROWS = ['n1,1,0,0.7,plain', '"two\nlines",0,1,0.7,"a, b"', '"\xC3\x85sa",0,0,23.647,"say ""hi"""\r', 'far,600,0,0,x',
    'short,1', '"q\r\n",1,2,3,"\n"', '', 'n,1,2,3,"note\n\nwith a blank line"\r', '"",0,0,0.009,""', 'tab\there,0,0,1,y'];
const TABLE_ARGS = ['--header', '--fields=hours,minutes,seconds', '--append'];

// A file of exactly `size` bytes (latin1, one byte a char) of tricky lines (or the rows given)
// after `first`, with each planted text placed so that its `anchor`th byte stands at `at`, and
// `last` at the end, a last line without a line feed. Every planted text begins a line.
function plantedFile(size, plants, last, seed, lines = TRICKY_LINES, first = '') {
    // The high bits of the generator: its low ones repeat within a few lines.
    const below = numbersBelow(seed);
    const trickyLine = () => lines[Math.floor(below(2 ** 31) / 2 ** 31 * lines.length)];
    const chunks = [first];
    let length = first.length;
    const fill = upTo => {
        assert.ok(upTo > length, `no room before ${upTo}`);
        while (upTo - length > 64) {
            const line = `${trickyLine()}\n`;
            chunks.push(line);
            length += line.length;
        }
        const pad = upTo - length === 1 ? '\n' : `7${' '.repeat(upTo - length - 2)}\n`;
        chunks.push(pad);
        length += pad.length;
    };
    for (const { at, text, anchor } of [...plants].sort((a, b) => a.at - b.at)) {
        fill(at - anchor);
        chunks.push(text);
        length += text.length;
    }
    fill(size - last.length);
    chunks.push(last);
    return Buffer.from(chunks.join(''), 'latin1');
}

// Where a page that shares a file out among `count` Workers cuts it: at k / count of its bytes.
function nominalCuts(size, count) {
    return Array.from({ length: count - 1 }, (_, k) => Math.floor((k + 1) * size / count));
}

// Each cut that 2, 3 or 4 pieces of `size` bytes make, falling on a planted text at a hard
// place: `kinds` in turn.
function plantsAtCuts(size, kinds) {
    const cuts = [...new Set([2, 3, 4].flatMap(count => nominalCuts(size, count)))].sort((a, b) => a - b);
    return cuts.map((at, i) => ({ at, ...kinds[i % kinds.length] }));
}

// Where a cut may fall: at the text's `anchor`th byte.
const CUT_KINDS = [
    // A line that begins with a byte order mark, at the cut.
    { text: '\xEF\xBB\xBF1 0 0.7\n', anchor: 0 },
    // One byte into a line.
    { text: '2 30 0.5\n', anchor: 1 },
    // Between CR and LF.
    { text: '1,0,0.7\r\n', anchor: 8 },
    // Right after CR LF, before a byte order mark and H:M:S.
    { text: '0 1 0.7\r\n\xEF\xBB\xBF0:01:00.7\n', anchor: 9 },
    // Inside a byte order mark.
    { text: '\xEF\xBB\xBF0,0,1\n', anchor: 2 },
    // Among blank lines.
    { text: '\n\n \n', anchor: 1 },
    // Inside a quoted field.
    { text: '"0","1","0.7"\n', anchor: 6 },
    // At a line feed.
    { text: '3 0 0\n', anchor: 5 },
    // Between the CR and LF of an empty line, before a lone byte order mark.
    { text: '\r\n\xEF\xBB\xBF\r\n', anchor: 1 },
];

// Where a cut may fall in a table.
const TABLE_CUT_KINDS = [
    // After a quote that begins no field, in the row before the cut: the quotes before every
    // later cut are one off.
    { text: 'tv,1,0,0.7,5" screen\nn,0,0,1,x\n', anchor: 25 },
    // Right after a quoted line end.
    { text: '"a\nb",1,0,0.7,x\n', anchor: 3 },
    // Between the CR and LF of a row's end.
    { text: 'n,1,0,0.7,x\r\n', anchor: 12 },
    // At a quote that begins a row.
    { text: '"q",0,1,0.7,"n"\n', anchor: 0 },
    // Right after a quoted CR LF.
    { text: '"c\r\nd",0,0,1,"e"\r\n', anchor: 4 },
];

// A table whose header follows a byte order mark and ends in CR LF, whose cuts before half of it
// fall on hard places, and whose row at half of it opens a quote that never closes, the rest of
// the file holding no quote: one row from there to the end.
function unclosedTable(size) {
    const at = Math.floor(size / 2);
    const plants = plantsAtCuts(size, TABLE_CUT_KINDS.slice(1, 4)).filter(plant => plant.at < at - 64);
    const opening = 'u,1,0,"0.7,x\n';
    const room = size - 1 - (at - 3);
    const text = opening + 'n,1,0,0.7,plain\n'.repeat(Math.floor((room - opening.length - 2) / 16));
    return plantedFile(size, [...plants, { at, anchor: 3, text }], '7', 4, TABLE_ROWS, `\xEF\xBB\xBF${TABLE_HEADER.replace('\n', '\r\n')}`);
}

let browser;
let englishBrowser;
let server;
let serverHits = [];
let origin;

before(async () => {
    browser = await launch('ja');
    englishBrowser = await launch(null);
    const page = readFileSync(PAGE_PATH);
    server = createServer((request, response) => {
        serverHits.push(request.url);
        response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
        response.end(request.url.startsWith('/zembrik.html') ? page : '');
    });
    await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
    origin = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
    await browser?.close();
    await englishBrowser?.close();
    server?.close();
});

// A page opened in the browser, every request it makes recorded, its errors failing the test.
async function open(url = PAGE_URL, inBrowser = browser) {
    const page = await inBrowser.newPage();
    const requests = [];
    const errors = [];
    page.on('request', request => requests.push(request.url()));
    page.on('pageerror', error => errors.push(error.message));
    await page.goto(url);
    await page.waitForSelector('body[data-ready]');
    return { page, requests, errors };
}

async function box(page, name) {
    const element = await page.$(`aria/${name}[role="textbox"]`);
    assert.ok(element, `no text box named ${name}`);
    return element;
}

async function button(page, name) {
    const element = await page.$(`aria/${name}[role="button"]`);
    assert.ok(element, `no button named ${name}`);
    return element;
}

async function status(page) {
    return page.$eval('[role="status"]', element => element.textContent);
}

// 結果を保存 pressed, and the bytes of the file it saved, once the browser has written it whole.
async function saveAnswers(page, name) {
    await (await button(page, '結果を保存')).click();
    const saved = join(DOWNLOADS, name);
    for (let waited = 0; !existsSync(saved) || readdirSync(DOWNLOADS).some(file => file.endsWith('.crdownload') || file.endsWith('.part')); waited += 100) {
        assert.ok(waited < 60000, `no download in ${DOWNLOADS}: ${readdirSync(DOWNLOADS)}`);
        await new Promise(resolve => setTimeout(resolve, 100));
    }
    return readFileSync(saved);
}

// The answers shown beside their lines, one a row, as zembrik-cli prints them.
async function shownAnswers(page) {
    return page.$$eval('#rows-body [role=row]', rows => rows.map(row => `${row.children[2].textContent}\n`).join(''));
}

// The rows shown, each as its line number, its text and its answer.
async function shownRows(page) {
    return page.$$eval('#rows-body [role=row]', rows => rows.map(row => [...row.children].slice(0, 3).map(cell => cell.textContent)));
}

// The counts as the page says them in Japanese and in English.
function japaneseCounts({ lines, invalid, outOfRange }) {
    const parts = [invalid > 0 && `無効 ${invalid.toLocaleString('ja')} 行`, outOfRange > 0 && `範囲外 ${outOfRange.toLocaleString('ja')} 行`].filter(Boolean);
    return `${lines.toLocaleString('ja')} 行${parts.length > 0 ? `（${parts.join('、')}）` : ''}`;
}

// A text put into 入力 as a paste puts it, and the page's answer to it awaited.
async function paste(page, text, label = '入力') {
    await (await box(page, label)).evaluate((area, value) => {
        area.focus();
        area.value = value;
        area.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' }));
    }, text);
    await settled(page);
}

// The next frame, in which the page has answered a paste or a choice made before it.
async function settled(page) {
    await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => resolve())));
}

// A list found by its label, as a person finds it, and an option chosen in it by its text.
async function choose(page, label, text) {
    const list = await page.$(`aria/${label}[role="combobox"]`);
    assert.ok(list, `no list named ${label}`);
    const value = await list.evaluate((element, wanted) => [...element.options].find(option => option.textContent === wanted)?.value, text);
    assert.ok(value !== undefined, `${label} offers no ${text}: ${await offered(page, label)}`);
    await list.select(value);
    await settled(page);
}

async function offered(page, label) {
    const list = await page.$(`aria/${label}[role="combobox"]`);
    assert.ok(list, `no list named ${label}`);
    return list.evaluate(element => [...element.options].map(option => option.textContent));
}

async function retype(element, text) {
    await element.click({ clickCount: 3 });
    await element.evaluate(input => input.select());
    await element.press('Backspace');
    await element.type(text);
}


// A table of more than 1,000 lines, rows over two lines among its first, and past line 1,000
// failed rows, some over two lines too: each failed row there with the line where it starts and
// why it failed, in Japanese and in English. byName: a header, the duration in the fields named
// hours, minutes and seconds; else no header, the duration in field 2 as H:M:S.
function failingTable(byName) {
    const rows = [];
    const failed = [];
    let line = 1;
    const add = (text, ja, en) => {
        if (ja)
            failed.push({ line, ja, en });
        rows.push(text);
        line += text.split('\n').length;
    };
    const range = ['範囲（約 ±596 時間）を超えています', 'Beyond the range (about ±596 hours)'];
    const good = i => byName ? `n${i},0,${i % 60},${i % 7}.5` : `n${i},0:${i % 60}:${i % 7}.5`;
    if (byName)
        add('name,hours,minutes,seconds');
    for (let i = 0; line < 1010; ++i)
        add(i % 25 === 0 ? `"two\nlines ${i}"${good(i).slice(good(i).indexOf(','))}` : good(i));
    if (byName) {
        add('far,600,0,0', ...range);
        add('"over\ntwo",600,0,0', ...range);
        add('short,1', '「minutes」の列がありません（この行は 2 列です）', 'Field "minutes" missing (the row has 2 fields)');
        add(good(1));
        add('"tail\nrow",-700,0,0', ...range);
        add(good(2));
    } else {
        add('far,600:0:0', ...range);
        add('c,1:30', '2 列目：コロンが 1 個です（時:分:秒 には 2 個必要です）', 'Field 2: 1 colon, expected 2 for H:M:S');
        add('alone', '2 列目がありません（この行は 1 列です）', 'Field 2 missing (the row has 1 field)');
        add('"o\nq",600:0:0', ...range);
        add('x,"1:0:0\nnever closes', '2 列目の引用符（"）が閉じていません', 'Field 2: a quote that never closes');
    }
    return { text: `${rows.join('\n')}\n`, failed, args: byName ? ['--header', '--fields=hours,minutes,seconds'] : ['--fields=2'] };
}

describe(`the page in ${BROWSER}`, () => {
    test('the calculator by its labels: typing, 計算 and Enter', async () => {
        const { page, errors } = await open();
        assert.equal(await page.evaluate(() => document.documentElement.lang), 'ja');
        const hours = await box(page, '時＝');
        const minutes = await box(page, '分＝');
        const seconds = await box(page, '秒＝');
        for (const element of [hours, minutes, seconds])
            assert.equal(await element.evaluate(input => input.value), '0');
        assert.equal(await page.$eval('#result', element => element.getAttribute('role')), 'status');
        assert.equal(await status(page), '=0ミリ秒');

        // The line follows the boxes as they are typed in.
        await retype(seconds, '0.7');
        assert.equal(await status(page), '=699ミリ秒');
        await retype(hours, '1');
        assert.equal(await status(page), '=3600700ミリ秒');
        await (await button(page, '計算')).click();
        assert.equal(await status(page), '=3600700ミリ秒');

        // Enter calculates as the button does, and the page stays where it is.
        await page.evaluate(() => {
            for (const id of ['hours', 'minutes', 'seconds'])
                document.getElementById(id).value = id === 'minutes' ? '1' : id === 'seconds' ? '0.7' : '0';
        });
        const entries = await page.evaluate(() => history.length);
        await minutes.press('Enter');
        assert.equal(await status(page), '=60699ミリ秒');
        assert.equal(new URL(page.url()).pathname, new URL(PAGE_URL).pathname);
        assert.equal(await page.evaluate(() => history.length), entries);

        await retype(hours, '600');
        assert.equal(await status(page), '=範囲外');
        assert.equal(await (await button(page, 'コピー')).evaluate(element => element.disabled), true,
            'nothing to copy out of range');
        await retype(hours, '-1');
        await retype(minutes, '0');
        await retype(seconds, '-0.5');
        assert.equal(await status(page), '=-3600500ミリ秒');
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('keyboard alone: every control in reach, its focus visible', async () => {
        const { page } = await open();
        const reached = [];
        for (let i = 0; i < 13; ++i) {
            await page.keyboard.press('Tab');
            reached.push(await page.evaluate(() => {
                const element = document.activeElement;
                const style = getComputedStyle(element.matches('input[type=file]') ? element.parentElement.firstElementChild : element);
                return { id: element.id || element.localName, outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
            }));
        }
        const ids = reached.map(entry => entry.id);
        for (const id of ['language', 'hours', 'minutes', 'seconds', 'calculate', 'copy', 'milliseconds', 'lines', 'opt-header',
            'opt-form', 'opt-append', 'file'])
            assert.ok(ids.includes(id), `Tab never reaches #${id}: ${ids.join(' ')}`);
        for (const entry of reached)
            assert.ok(entry.outline, `#${entry.id} shows no focus`);
        // Typing and Enter from the keyboard alone.
        await page.focus('#hours');
        await page.keyboard.down('Control');
        await page.keyboard.press('a');
        await page.keyboard.up('Control');
        await page.keyboard.type('2');
        await page.keyboard.press('Enter');
        assert.equal(await status(page), '=7200000ミリ秒');
        await page.close();
    });

    test('the language: the browser\'s preference, ?lang= and the switch', async () => {
        const english = await open(PAGE_URL, englishBrowser);
        assert.equal(await english.page.evaluate(() => document.documentElement.lang), 'en');
        await box(english.page, 'Hours');
        await box(english.page, 'Minutes');
        await retype(await box(english.page, 'Seconds'), '0.7');
        await (await button(english.page, 'Calculate')).click();
        assert.equal(await status(english.page), '=699 ms');
        await retype(await box(english.page, 'Hours'), '600');
        assert.equal(await status(english.page), '=out of range');
        // The fields of a table in English, by the header's names and by number.
        assert.deepEqual(await offered(english.page, 'Fields of the duration'), ['None (each line as it is)', 'Hours, minutes, seconds (3 fields)', 'One field as H:M:S']);
        await paste(english.page, 'id,h:m:s\n', 'Lines');
        await choose(english.page, 'Fields of the duration', 'One field as H:M:S');
        assert.deepEqual(await offered(english.page, 'H:M:S field'), ['Field 1', 'Field 2']);
        await (await english.page.$('aria/First row is a header[role="checkbox"]')).click();
        assert.deepEqual(await offered(english.page, 'H:M:S field'), ['id (field 1)', 'h:m:s (field 2)']);
        await (await button(english.page, '日本語')).click();
        assert.deepEqual(await offered(english.page, '時:分:秒の列'), ['id（1 列目）', 'h:m:s（2 列目）']);
        await english.page.close();

        const linkedJapanese = await open(`${PAGE_URL}?lang=ja`, englishBrowser);
        await box(linkedJapanese.page, '時＝');
        await linkedJapanese.page.close();

        const { page } = await open(`${PAGE_URL}?lang=en`);
        await box(page, 'Hours');
        await (await button(page, '日本語')).click();
        assert.equal(await page.evaluate(() => document.documentElement.lang), 'ja');
        await box(page, '時＝');
        await retype(await box(page, '秒＝'), '0.7');
        assert.equal(await status(page), '=699ミリ秒');
        await (await button(page, 'English')).click();
        assert.equal(await status(page), '=699 ms');
        await button(page, 'Copy results');
        await button(page, 'Save results');
        await page.close();
    });

    test('no request leaves the page; the policy stops those it would make', async () => {
        const { page, requests, errors } = await open();
        await retype(await box(page, '秒＝'), '0.7');
        await page.$eval('#lines', area => {
            area.value = '1 0 0.7\n';
            area.dispatchEvent(new Event('input'));
        });
        const before = serverHits.length;
        const attempts = await page.evaluate(async target => {
            const fetched = await fetch(target).then(() => 'fetched', () => 'blocked');
            const image = await new Promise(resolve => {
                const element = new Image();
                element.onload = () => resolve('loaded');
                element.onerror = () => resolve('blocked');
                element.src = `${target}image`;
            });
            return [fetched, image];
        }, `${origin}/outside`);
        assert.deepEqual(attempts, ['blocked', 'blocked']);
        assert.equal(serverHits.length, before, `the server was reached: ${serverHits.slice(before)}`);
        const outside = requests.filter(url => url !== PAGE_URL && !url.startsWith('blob:') && !url.startsWith('data:'));
        assert.deepEqual(outside.filter(url => !url.startsWith(`${origin}/outside`)), []);
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('from a static server as from disk', async () => {
        const before = serverHits.length;
        const { page, requests, errors } = await open(`${origin}/zembrik.html`);
        await retype(await box(page, '秒＝'), '0.7');
        await (await button(page, '計算')).click();
        assert.equal(await status(page), '=699ミリ秒');
        await page.$eval('#lines', area => {
            area.value = '1:00:00.7\n0 1 0.7\n';
            area.dispatchEvent(new Event('input'));
        });
        await page.waitForFunction(() => document.querySelectorAll('#rows-body [role=row]').length === 2);
        assert.equal(await shownAnswers(page), native(Buffer.from('1:00:00.7\n0 1 0.7\n')).output);
        assert.deepEqual(serverHits.slice(before), ['/zembrik.html']);
        assert.deepEqual(requests.filter(url => !url.startsWith('blob:') && !url.startsWith('data:')), [`${origin}/zembrik.html`]);
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('no sideways scroll at 320 px, nor at 640 px (1280 px at 200%)', async () => {
        for (const width of [320, 640]) {
            const { page } = await open();
            await page.setViewport({ width, height: 700 });
            await page.$eval('#lines', area => {
                area.value = '596 31 23.647\n'.repeat(50);
                area.dispatchEvent(new Event('input'));
            });
            const sizes = await page.evaluate(() => ({
                scroll: document.documentElement.scrollWidth,
                client: document.documentElement.clientWidth,
            }));
            assert.ok(sizes.scroll <= sizes.client, `${width} px: ${sizes.scroll} px wide in ${sizes.client}`);
            await page.close();
        }
    });

    test('light and dark schemes: the page follows the system\'s', async () => {
        // Chromium emulates a scheme in the page; Firefox takes it from a preference at start.
        const colours = async scheme => {
            let page;
            let schemeBrowser = null;
            if (CHROMIUM) {
                ({ page } = await open());
                await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
            } else {
                schemeBrowser = await puppeteer.launch({
                    browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
                    extraPrefsFirefox: { 'layout.css.prefers-color-scheme.content-override': scheme === 'dark' ? 0 : 1 },
                });
                ({ page } = await open(PAGE_URL, schemeBrowser));
            }
            const found = await page.evaluate(() => {
                const luminance = colour => {
                    const [r, g, b] = colour.match(/[\d.]+/g).map(Number);
                    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
                };
                const body = getComputedStyle(document.body);
                const box = getComputedStyle(document.getElementById('hours'));
                return { background: luminance(body.backgroundColor), text: luminance(body.color), box: luminance(box.backgroundColor), boxText: luminance(box.color) };
            });
            await page.close();
            await schemeBrowser?.close();
            return found;
        };
        const light = await colours('light');
        assert.ok(light.background > 200 && light.text < 60 && light.box > 200 && light.boxText < 60, JSON.stringify(light));
        const dark = await colours('dark');
        assert.ok(dark.background < 60 && dark.text > 200 && dark.box < 60 && dark.boxText > 200, JSON.stringify(dark));
    });

    test('a file dropped on the page is answered as a chosen one', async () => {
        const text = generatedLines(3000, 8);
        const expected = native(Buffer.from(text, 'utf8')).output;
        const { page, errors } = await open();
        await page.evaluate(value => {
            const transfer = new DataTransfer();
            transfer.items.add(new File([value], 'dropped.csv', { type: 'text/csv' }));
            document.body.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
            document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        }, text);
        await page.waitForSelector('body[data-file-done]', { timeout: 60000 });
        const shown = await shownAnswers(page);
        assert.equal(shown, expected.split('\n').slice(0, 1000).join('\n') + '\n');
        assert.equal(await page.evaluate(() => document.body.dataset.filePieces), '1', 'a small file, one Worker');
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('100,000 pasted lines: the first 1,000 rows beside their lines, the counts, and 結果を保存 saves what zembrik-cli prints', async () => {
        const text = generatedLines(100000, 15);
        const expected = native(Buffer.from(text, 'utf8'));
        if (CHROMIUM)
            await browser.defaultBrowserContext().setDownloadBehavior({ policy: 'allow', downloadPath: DOWNLOADS });
        const { page, errors } = await open();
        const lines = await box(page, '入力');
        await lines.evaluate((area, value) => {
            area.focus();
            area.value = value;
            area.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' }));
        }, text);
        await page.waitForFunction(() => document.querySelectorAll('#rows-body [role=row]').length === 1000);
        assert.ok(await shownAnswers(page) === expected.output.split('\n').slice(0, 1000).join('\n') + '\n', 'the rows differ from zembrik-cli\'s answers');
        const typed = await page.$$eval('#rows-body [role=row]', rows => rows.map(row => row.children[1].textContent));
        assert.deepEqual(typed, text.split('\n').slice(0, 1000));
        const found = counts(expected.output);
        assert.ok(found.invalid > 0 && found.outOfRange > 0);
        assert.equal(await page.$eval('#counts', element => element.textContent), japaneseCounts(found));
        const saved = await saveAnswers(page, 'results.txt');
        rmSync(join(DOWNLOADS, 'results.txt'));
        assert.ok(saved.equals(Buffer.from(expected.output, 'latin1')), 'the saved answers differ from zembrik-cli\'s');
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('a table pasted and chosen, its fields chosen from its header by their labels: 結果を保存 saves zembrik-cli\'s table byte for byte', async () => {
        // A spreadsheet's export with a header, a byte order mark, CR LF and a name over two lines.
        const rows = ['\ufeffname,hours,minutes,seconds,note', 'Åsa,1,0,0.7,"first, fast"', '"two\r\nlines",0,1,0.7,x', 'Bob,2', '',
            'Eve,600,0,0,"a ""q"""'];
        for (let i = 0; i < 3000; ++i)
            rows.push(`n${i},${i % 7},${i % 60},${(i % 600) / 10},"note ${i}, kept"`);
        const table = rows.join('\r\n') + '\r\n';
        const args = ['--header', '--fields=hours,minutes,seconds', '--append'];
        const expected = native(Buffer.from(table, 'utf8'), args);
        assert.equal(expected.status, 1);
        if (CHROMIUM)
            await browser.defaultBrowserContext().setDownloadBehavior({ policy: 'allow', downloadPath: DOWNLOADS });
        const { page, errors } = await open();
        const header = await page.$('aria/1 行目を見出しとして扱う[role="checkbox"]');
        await header.click();
        await (await page.$('aria/元の表にミリ秒の列を追加する[role="checkbox"]')).click();
        // The text area takes CR LF as LF: the paste is the table with LF line ends.
        const pasted = table.replaceAll('\r\n', '\n');
        const pastedBytes = Buffer.from(pasted, 'utf8');
        await paste(page, pasted);
        // The header's names, unquoted as zembrik-cli matches them, offered once the form is chosen.
        await choose(page, '時間の列', '時・分・秒の 3 列');
        const names = ['name（1 列目）', 'hours（2 列目）', 'minutes（3 列目）', 'seconds（4 列目）', 'note（5 列目）'];
        for (const label of ['時の列', '分の列', '秒の列'])
            assert.deepEqual(await offered(page, label), names, label);
        await choose(page, '時の列', 'hours（2 列目）');
        await choose(page, '分の列', 'minutes（3 列目）');
        await choose(page, '秒の列', 'seconds（4 列目）');
        let saved = await saveAnswers(page, 'results.txt');
        rmSync(join(DOWNLOADS, 'results.txt'));
        assert.ok(saved.equals(Buffer.from(native(pastedBytes, args).output, 'latin1')), 'the saved table differs from zembrik-cli\'s');
        assert.ok(saved.toString('utf8').startsWith('\ufeffname,hours,minutes,seconds,note,milliseconds\nÅsa,1,0,0.7,"first, fast",3600700\n'));
        // The rows shown: a row over two lines is one, numbered by its first line, and each row
        // after it has its own line's number, its answer the new column's.
        const byRow = native(pastedBytes, ['--header', '--fields=hours,minutes,seconds']).output.split('\n');
        const expectedRows = [];
        for (let i = 0, line = 1; line + rows[i].split('\r\n').length - 1 <= 1000; line += rows[i++].split('\r\n').length)
            expectedRows.push([line.toLocaleString('ja'), rows[i].replaceAll('\r\n', '\n'), byRow[i]]);
        assert.deepEqual(expectedRows.slice(2, 4), [['3', '"two\nlines",0,1,0.7,x', '60699'], ['5', 'Bob,2', 'invalid']]);
        assert.deepEqual(await shownRows(page), expectedRows);
        assert.equal(await page.$eval('#rows-body [role=row]:nth-child(4)', row => row.children[3].textContent), '「minutes」の列がありません（この行は 2 列です）');
        assert.equal(await page.$eval('#shown-first', element => element.hidden), false);

        // Without a header the fields are numbers, as many as the first row has, each choice at its place.
        await header.click();
        assert.deepEqual(await offered(page, '時の列'), ['1 列目', '2 列目', '3 列目', '4 列目', '5 列目']);
        saved = await saveAnswers(page, 'results.txt');
        rmSync(join(DOWNLOADS, 'results.txt'));
        assert.ok(saved.equals(Buffer.from(native(pastedBytes, ['--fields=2,3,4', '--append']).output, 'latin1')), 'by number');

        // A header whose names --fields could not carry: digits, a comma, a name twice. Each is
        // chosen as the field it names, and the H:M:S form takes one field.
        await header.click();
        const awkward = '"h,m",5,seconds,seconds,duration\n0,1,2,3,1:00:00.7\n7,8,9,10,0:01:00.7\n1,2,3\n';
        await paste(page, awkward);
        await choose(page, '時の列', 'h,m（1 列目）');
        await choose(page, '分の列', '5（2 列目）');
        await choose(page, '秒の列', 'seconds（4 列目）');
        saved = await saveAnswers(page, 'results.txt');
        rmSync(join(DOWNLOADS, 'results.txt'));
        assert.ok(saved.equals(Buffer.from(native(Buffer.from(awkward), ['--header', '--fields=1,2,4', '--append']).output, 'latin1')), 'awkward names');
        await choose(page, '時間の列', '1 列に「時:分:秒」');
        await choose(page, '時:分:秒の列', 'duration（5 列目）');
        saved = await saveAnswers(page, 'results.txt');
        rmSync(join(DOWNLOADS, 'results.txt'));
        assert.ok(saved.equals(Buffer.from(native(Buffer.from(awkward), ['--header', '--fields=duration', '--append']).output, 'latin1')), 'H:M:S');

        // The same table as a file, its bytes as they are: its first row's names are read from it,
        // and a choice among them answers the file again.
        await paste(page, '');
        await choose(page, '時間の列', '時・分・秒の 3 列');
        const path = join(WORK_DIR, 'table.csv');
        writeFileSync(path, table);
        const chooser = await page.evaluateHandle(() =>
            [...document.querySelectorAll('label')].find(label => label.textContent.trim() === 'ファイルを選択')?.control);
        await chooser.uploadFile(path);
        await page.waitForSelector('body[data-file-done]', { timeout: 300000 });
        assert.deepEqual(await offered(page, '秒の列'), names);
        for (const [label, name] of [['時の列', 'hours（2 列目）'], ['分の列', 'minutes（3 列目）'], ['秒の列', 'seconds（4 列目）']]) {
            await page.evaluate(() => delete document.body.dataset.fileDone);
            await choose(page, label, name);
            await page.waitForSelector('body[data-file-done]', { timeout: 300000 });
        }
        assert.equal(await page.evaluate(() => document.body.dataset.filePieces), '1', 'a table, one Worker');
        // The file's text is read as UTF-8, which takes its byte order mark.
        assert.deepEqual(await shownRows(page), [[expectedRows[0][0], expectedRows[0][1].slice(1), expectedRows[0][2]], ...expectedRows.slice(1)], 'the file\'s rows');
        const bytes = await saveAnswers(page, 'table-ms.txt');
        assert.ok(bytes.equals(Buffer.from(expected.output, 'latin1')), 'the saved file differs from zembrik-cli\'s table');
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('a table\'s rows over line ends: one row each, numbered by its first line, as typed, with and without a column added', async () => {
        const cases = [
            ['a,b,c\n1,0,0.7\n2,"x\ny', [['1', 'a,b,c', 'milliseconds'], ['2', '1,0,0.7', '3600700'], ['3', '2,"x\ny', 'invalid']],
                'a quote that never closes, in a last line without a line end'],
            ['a,b,c\n"x\n\ny",0,1\n\n0,0,0.7\n', [['1', 'a,b,c', 'milliseconds'], ['2', '"x\n\ny",0,1', '1000'], ['5', '', ''], ['6', '0,0,0.7', '699']],
                'a blank line inside a quote, a blank row after it'],
            ['h\tm\ts\n0\t"1\n2"\t0.7\n1\t0\t0\n', [['1', 'h\tm\ts', 'milliseconds'], ['2', '0\t"1\n2"\t0.7', '60699'], ['4', '1\t0\t0', '3600000']],
                'a table of tabs'],
            ['h m s\n"1\n0 0\n', [['1', 'h m s', 'milliseconds'], ['2', '"1', 'invalid'], ['3', '0 0', 'invalid']],
                'spaced columns, where a quote holds no line end'],
        ];
        const { page, errors } = await open();
        await (await page.$('aria/1 行目を見出しとして扱う[role="checkbox"]')).click();
        await choose(page, '時間の列', '時・分・秒の 3 列');
        const append = await page.$('aria/元の表にミリ秒の列を追加する[role="checkbox"]');
        for (const [text, expected, why] of cases) {
            await paste(page, text);
            assert.deepEqual(await shownRows(page), expected, why);
            await append.click();
            await settled(page);
            assert.deepEqual(await shownRows(page), expected, `${why}, a column added`);
            await append.click();
        }
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('a table\'s failed rows past the first 1,000 lines, pasted and chosen, with and without a column added: each by the line where it starts, why in the page\'s language', async () => {
        const { page, errors } = await open();
        const header = await page.$('aria/1 行目を見出しとして扱う[role="checkbox"]');
        const append = await page.$('aria/元の表にミリ秒の列を追加する[role="checkbox"]');
        const reasons = () => page.$$eval('#reasons-list li', items => items.map(item => item.textContent));
        for (const byName of [true, false]) {
            const { text, failed, args } = failingTable(byName);
            const path = join(WORK_DIR, 'failing.csv');
            writeFileSync(path, text);
            // zembrik-cli names the invalid rows by the same lines.
            const run = spawnSync(NATIVE, args, { input: text });
            assert.deepEqual(run.stderr.toString().split('\n').slice(0, -1).map(message => Number(/line ([0-9]+)/.exec(message)[1])),
                failed.filter(({ ja }) => !ja.startsWith('範囲')).map(({ line }) => line));
            if (byName !== (await header.evaluate(box => box.checked)))
                await header.click();
            await paste(page, text);
            if (byName) {
                await choose(page, '時間の列', '時・分・秒の 3 列');
                await choose(page, '時の列', 'hours（2 列目）');
                await choose(page, '分の列', 'minutes（3 列目）');
                await choose(page, '秒の列', 'seconds（4 列目）');
            } else {
                await choose(page, '時間の列', '1 列に「時:分:秒」');
                await choose(page, '時:分:秒の列', '2 列目');
            }
            for (const added of [false, true]) {
                if (added !== (await append.evaluate(box => box.checked))) {
                    await append.click();
                    await settled(page);
                }
                const what = `${byName ? 'by name' : 'H:M:S'}${added ? ', a column added' : ''}`;
                const japanese = failed.map(({ line, ja }) => `${line.toLocaleString('ja')} 行目：${ja}`);
                assert.deepEqual(await reasons(), japanese, `${what}, pasted`);
                await page.evaluate(() => delete document.body.dataset.fileDone);
                await (await page.$('#file')).uploadFile(path);
                await page.waitForSelector('body[data-file-done]', { timeout: 60000 });
                assert.deepEqual(await reasons(), japanese, `${what}, a file`);
                assert.equal(await page.$eval('#more-reasons', element => element.textContent), '', what);
                await (await button(page, 'English')).click();
                assert.deepEqual(await reasons(), failed.map(({ line, en }) => `Line ${line.toLocaleString('en')}: ${en}`), `${what}, in English`);
                await (await button(page, '日本語')).click();
            }
        }
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('a chosen file: its first answers in 結果, and 結果を保存 saves zembrik-cli\'s output byte for byte', async () => {
        const names = ['file-input.txt', 'file-expected.txt', 'file-expected-errors.txt'];
        assert.equal(spawnSync(GENERATOR, [SEED, '200000', ...names], { cwd: WORK_DIR }).status, 0);
        const path = join(WORK_DIR, names[0]);
        const expected = native(readFileSync(path));
        if (CHROMIUM)
            await browser.defaultBrowserContext().setDownloadBehavior({ policy: 'allow', downloadPath: DOWNLOADS });
        const { page, errors, requests } = await open();
        await page.evaluate(() => {
            window.longestTask = 0;
            if (PerformanceObserver.supportedEntryTypes.includes('longtask')) {
                new PerformanceObserver(list => {
                    for (const entry of list.getEntries())
                        window.longestTask = Math.max(window.longestTask, entry.duration);
                }).observe({ type: 'longtask', buffered: true });
            }
        });
        // The browsers give a file input's name to a button inside it, out of the page's reach:
        // the input is found through the label that names it.
        const chooser = await page.evaluateHandle(() =>
            [...document.querySelectorAll('label')].find(label => label.textContent.trim() === 'ファイルを選択')?.control);
        assert.ok(await chooser.evaluate(element => element instanceof HTMLInputElement), 'no control labelled ファイルを選択');
        assert.equal(await chooser.evaluate(element => element.type), 'file');
        await chooser.uploadFile(path);
        await page.waitForSelector('body[data-file-done]', { timeout: 300000 });
        const shown = await shownAnswers(page);
        const firstLines = expected.output.split('\n').slice(0, 1000).join('\n') + '\n';
        assert.ok(shown === firstLines, 'the first answers differ from zembrik-cli\'s');
        const found = counts(expected.output);
        const { lines, invalid, outOfRange } = found;
        assert.equal(await page.$eval('#counts', element => element.textContent), japaneseCounts(found));
        // The reasons of the failed lines beyond the rows, by their line numbers, as zembrik-cli says them.
        const reasons = await page.$$eval('#reasons-list li', items => items.map(item => item.textContent));
        const answers = expected.output.split('\n');
        const expectedReasons = answers.slice(0, -1).flatMap((answer, i) => i >= 1000 && (answer === 'invalid' || answer === 'out-of-range') ? [i + 1] : []);
        assert.equal(reasons.length, Math.min(1000, expectedReasons.length));
        assert.ok(expectedReasons.slice(0, 1000).some(line => answers[line - 1] === 'out-of-range'), 'no line out of range among the reasons');
        reasons.forEach((reason, k) => {
            const line = expectedReasons[k];
            if (answers[line - 1] === 'out-of-range')
                assert.equal(reason, `${line.toLocaleString('ja')} 行目：範囲（約 ±596 時間）を超えています`);
            else
                assert.ok(reason.startsWith(`${line.toLocaleString('ja')} 行目：`), reason);
        });
        if (expectedReasons.length > 1000)
            assert.equal(await page.$eval('#more-reasons', element => element.textContent), `ほかに ${(expectedReasons.length - 1000).toLocaleString('ja')} 行あります。`);

        const bytes = await saveAnswers(page, 'file-input-ms.txt');
        assert.equal(bytes.length, Buffer.byteLength(expected.output, 'latin1'));
        assert.ok(bytes.equals(Buffer.from(expected.output, 'latin1')), 'the saved file differs from zembrik-cli\'s output');
        const outside = requests.filter(url => url !== PAGE_URL && !url.startsWith('blob:') && !url.startsWith('data:'));
        assert.deepEqual(outside, []);

        // The other language says the same of the file.
        await (await button(page, 'English')).click();
        assert.ok((await page.$eval('#file-state', element => element.textContent)).includes(`${lines.toLocaleString('en')} lines answered`));
        assert.equal(await page.$eval('#counts', element => element.textContent),
            `${lines.toLocaleString('en')} lines (${invalid.toLocaleString('en')} invalid, ${outOfRange.toLocaleString('en')} out of range)`);
        assert.equal(await shownAnswers(page), firstLines);
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('a file answered by pools of 1, 3 and 8 Workers, its cuts on hard lines and rows: the saved file and the counts are zembrik-cli\'s, the rows and reasons one Worker\'s', async () => {
        const size = 5.5 * 2 ** 20 + 321;
        const quarter = Math.floor(size / 4);
        const tabbed = texts => texts.map(text => typeof text === 'string' ? text.replaceAll(',', '\t') : { ...text, text: text.text.replaceAll(',', '\t') });
        const byName = [['時の列', 'hours（2 列目）'], ['分の列', 'minutes（3 列目）'], ['秒の列', 'seconds（4 列目）']];
        // Each file with zembrik-cli's options, which the page is given by its labels, and the
        // choices of its fields among the first row's.
        const files = {
            'cuts-first.txt': [plantedFile(size, plantsAtCuts(size, CUT_KINDS.slice(0, 5)), '0 0 0.7', 1), []],
            'cuts-second.txt': [plantedFile(size, plantsAtCuts(size, CUT_KINDS.slice(5)), '1:00:00.7\r', 2), []],
            // A line from near the start to past half of the file, longer than a quarter of it: the
            // second of four pieces begins in it and holds no line at all, and the first answers
            // come from more than one piece. The cuts after it fall on hard lines too.
            'long-line.txt': [plantedFile(size, [
                { at: quarter, anchor: quarter - 2000, text: `${' '.repeat(Math.floor(size / 2) + 100 - 2000 - 9)}1 0 0.7\r\n` },
                ...plantsAtCuts(size, CUT_KINDS).filter(({ at }) => at > size / 2 + 100),
            ], '\xEF\xBB\xBF', 3), []],
            // Tables, a header and its fields by name, a column added.
            'table-cuts.csv': [plantedFile(size, plantsAtCuts(size, TABLE_CUT_KINDS), '"last",0,0,1,"no line end"', 5, TABLE_ROWS, TABLE_HEADER),
                TABLE_ARGS, byName],
            'table-unclosed.csv': [unclosedTable(size), TABLE_ARGS, byName],
            // A table of tabs without a header, its first row answered as a row, its fields by
            // number and its answers alone.
            'table-tabs.tsv': [plantedFile(size, plantsAtCuts(size, tabbed(TABLE_CUT_KINDS)), '"last"\t0\t0\t1\t"no line end"', 6,
                tabbed(TABLE_ROWS), tabbed([TABLE_HEADER])[0]), ['--fields=2,3,4'], [['時の列', '2 列目'], ['分の列', '3 列目'], ['秒の列', '4 列目']]],
            // A table whose header does not end in the first 64 KiB, which one Worker answers.
            'table-long-header.csv': [plantedFile(size, [], '"last",0,0,1,"no line end"', 7, TABLE_ROWS,
                `${TABLE_HEADER.slice(0, -1)},"${'long '.repeat(14000)}"\n`), TABLE_ARGS, byName, 1],
        };
        const expected = {};
        for (const [name, [bytes, args]] of Object.entries(files)) {
            assert.equal(bytes.length, size, name);
            writeFileSync(join(WORK_DIR, name), bytes);
            expected[name] = native(bytes, args).output;
        }
        if (CHROMIUM)
            await browser.defaultBrowserContext().setDownloadBehavior({ policy: 'allow', downloadPath: DOWNLOADS });
        const piecesSeen = [];
        // What one Worker shows of each file: its rows and the reasons beyond them.
        const oneWorker = {};
        for (const cores of [1, 3, 8]) {
            const page = await browser.newPage();
            const errors = [];
            page.on('pageerror', error => errors.push(error.message));
            await page.evaluateOnNewDocument(count => Object.defineProperty(Navigator.prototype, 'hardwareConcurrency', { get: () => count }), cores);
            await page.goto(PAGE_URL);
            await page.waitForSelector('body[data-ready]');
            const chooser = await page.$('#file');
            let optionsSet = [];
            // The file answered, by its name in the file line.
            const answered = name => page.waitForFunction(answeredName => document.body.dataset.fileDone &&
                document.getElementById('file-state').textContent.startsWith(`${answeredName} の `), { timeout: 120000 }, name);
            // A file chosen while another is being answered: the pool gives the first up, and
            // what 結果 shows and saves is the second's alone.
            await chooser.uploadFile(join(WORK_DIR, 'long-line.txt'));
            await chooser.uploadFile(join(WORK_DIR, 'cuts-first.txt'));
            await answered('cuts-first.txt');
            const output = expected['cuts-first.txt'];
            assert.ok(await shownAnswers(page) === output.split('\n').slice(0, 1000).join('\n') + '\n', `${cores} cores: the first answers of the second file`);
            const saved = await saveAnswers(page, 'cuts-first-ms.txt');
            rmSync(join(DOWNLOADS, 'cuts-first-ms.txt'));
            assert.ok(saved.equals(Buffer.from(output, 'latin1')), `${cores} cores: the saved file is not the second file's answers`);
            for (const [name, [, args, choices = [], most = 4]] of Object.entries(files)) {
                const what = `${name}, ${cores} cores`;
                const table = args.length > 0;
                if (args.join() !== optionsSet.join()) {
                    // The options as a person sets them, with no file to answer again meanwhile.
                    await paste(page, '');
                    for (const [option, label] of [['--header', '1 行目を見出しとして扱う'], ['--append', '元の表にミリ秒の列を追加する']]) {
                        const box = await page.$(`aria/${label}[role="checkbox"]`);
                        if (await box.evaluate(element => element.checked) !== args.includes(option))
                            await box.click();
                    }
                    await choose(page, '時間の列', choices.length > 0 ? '時・分・秒の 3 列' : '指定しない（行ごとに読む）');
                    optionsSet = args;
                }
                await page.evaluate(() => delete document.body.dataset.fileDone);
                await chooser.uploadFile(join(WORK_DIR, name));
                await answered(name);
                // The fields chosen from the first row's, each choice answering the file again.
                for (const [label, field] of choices) {
                    const list = await page.$(`aria/${label}[role="combobox"]`);
                    if (await list.evaluate(element => element.selectedOptions[0]?.textContent) === field)
                        continue;
                    await page.evaluate(() => delete document.body.dataset.fileDone);
                    await choose(page, label, field);
                    await answered(name);
                }
                const pieces = Number(await page.evaluate(() => document.body.dataset.filePieces));
                piecesSeen.push(pieces);
                // As many pieces as processors, up to four: the file has room for five.
                assert.equal(pieces, Math.min(cores, most), what);
                const output = expected[name];
                if (!table) {
                    const shown = await shownAnswers(page);
                    assert.ok(shown === output.split('\n').slice(0, 1000).join('\n') + '\n', `${what}: the first answers differ from zembrik-cli's`);
                    assert.equal(await page.$eval('#counts', element => element.textContent), japaneseCounts(counts(output)), what);
                }
                const seen = {
                    rows: await shownRows(page),
                    reasons: await page.$$eval('#reasons-list li', items => items.map(item => item.textContent)),
                    more: await page.$eval('#more-reasons', element => element.textContent),
                    counts: await page.$eval('#counts', element => element.textContent),
                    state: await page.$eval('#file-state', element => element.textContent),
                };
                if (cores === 1)
                    oneWorker[name] = seen;
                else
                    assert.deepEqual(seen, oneWorker[name], `${what}: not what one Worker shows`);
                const saved = await saveAnswers(page, name.replace(/\.[a-z]+$/, '-ms.txt'));
                rmSync(join(DOWNLOADS, name.replace(/\.[a-z]+$/, '-ms.txt')));
                assert.equal(saved.length, Buffer.byteLength(output, 'latin1'), what);
                assert.ok(saved.equals(Buffer.from(output, 'latin1')), `${what}: the saved file differs from zembrik-cli's output`);
            }
            assert.deepEqual(errors, []);
            await page.close();
        }
        // The cuts planted are those that three and four pieces make.
        assert.ok(piecesSeen.includes(3) && piecesSeen.includes(4), `pieces: ${piecesSeen}`);
        // The tables' rows: each over a line or more, a reason or more beyond the rows shown.
        for (const name of ['table-cuts.csv', 'table-unclosed.csv', 'table-tabs.tsv']) {
            const { rows, reasons } = oneWorker[name];
            assert.ok(rows.length > 500 && rows.some(([, text]) => text.includes('\n')) && reasons.length > 0, name);
        }
    });

    test('the clipboard: コピー copies the number alone, 結果をコピー the answers, a paste goes in as typed', { skip: !CHROMIUM && 'Firefox grants no clipboard permission to a test' }, async () => {
        await browser.defaultBrowserContext().overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
        const { page, errors } = await open(`${origin}/zembrik.html`);
        const read = () => page.evaluate(() => navigator.clipboard.readText());
        await retype(await box(page, '時＝'), '-1');
        await retype(await box(page, '秒＝'), '-0.5');
        await (await button(page, 'コピー')).click();
        await page.waitForFunction(() => document.getElementById('copy-state').textContent !== '');
        assert.equal(await read(), '-3600500');
        assert.equal(await page.$eval('#copy-state', element => element.textContent), 'コピーしました');

        const text = generatedLines(2000, 3);
        await page.evaluate(value => navigator.clipboard.writeText(value), text);
        await (await box(page, '入力')).click();
        await page.keyboard.down('Control');
        await page.keyboard.press('v');
        await page.keyboard.up('Control');
        const expected = native(Buffer.from(text, 'utf8')).output;
        await page.waitForFunction(() => document.querySelectorAll('#rows-body [role=row]').length === 1000);
        assert.equal(await shownAnswers(page), expected.split('\n').slice(0, 1000).join('\n') + '\n');
        await page.evaluate(() => navigator.clipboard.writeText(''));
        await (await button(page, '結果をコピー')).click();
        // All the answers of a paste, and a word that they were copied.
        await page.waitForFunction(() => document.getElementById('batch-state').textContent !== '');
        assert.equal(await read(), expected);
        assert.equal(await page.$eval('#batch-state', element => element.textContent), 'コピーしました');
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('the npm package in the browser: bundled by esbuild, the module inside, in a page of its own', async () => {
        const entry = join(WORK_DIR, 'uses-package.js');
        const bundle = join(WORK_DIR, 'uses-package.bundle.js');
        writeFileSync(entry, `import { totalMilliseconds, resultText, convertLines, ConvertLinesStream } from ${JSON.stringify(join(env('ZEMBRIK_WEB_DIR'), 'package', 'index.js'))};\n` +
            "let range = '';\n" +
            "try { totalMilliseconds(600, 0, 0); } catch (error) { range = error.name; }\n" +
            "const converter = new ConvertLinesStream();\n" +
            "const streamed = await new Response(new Blob(['1 0 0.7\\n0 0', ' 0.7\\n']).stream().pipeThrough(converter)).text();\n" +
            "window.answers = [totalMilliseconds('1', '0', '0.7'), totalMilliseconds(0, 0, 0.7), resultText(0, 1, '0.7'), range, convertLines('1:00:00.7\\n2,30\\n'), streamed, converter.status];\n");
        const tools = join(new URL('.', import.meta.url).pathname, 'node_modules', '.bin');
        const built = spawnSync(join(tools, 'esbuild'), [entry, '--bundle', '--format=esm', '--platform=browser', `--outfile=${bundle}`, '--log-level=warning'], { encoding: 'utf8' });
        assert.equal(built.status, 0, built.stderr);
        const page = await browser.newPage();
        const requests = [];
        page.on('request', request => requests.push(request.url()));
        await page.goto('about:blank');
        await page.addScriptTag({ content: readFileSync(bundle, 'utf8'), type: 'module' });
        await page.waitForFunction(() => window.answers !== undefined);
        assert.deepEqual(await page.evaluate(() => window.answers), [3600700, 699, '=60699ミリ秒', 'RangeError',
            { output: '3600700\ninvalid\n', status: 1, messages: ['zembrik: line 2: 2 fields, expected 3'], messageCount: 1 },
            '3600700\n699\n', 0]);
        assert.deepEqual(requests.filter(url => url !== 'about:blank'), []);
        await page.close();
    });

    test('the working: 0.7 s in every digit and why it is 699; 1 h 0.7 s rounds up, with no sentence', async () => {
        const { page, errors } = await open();
        await retype(await box(page, '秒＝'), '0.7');
        assert.equal(await status(page), '=699ミリ秒');
        const sentence = await page.$eval('#difference', element => element.hidden ? '' : element.textContent);
        assert.equal(sentence, '0.7 秒は 2 進数では 0.69999999999999995559… 秒なので、ミリ秒にして切り捨てると 699 になります（10 進数の計算では 700）。');
        const details = await page.$('aria/計算の過程');
        assert.ok(details, 'no disclosure named 計算の過程');
        await details.click();
        const steps = async () => page.$$eval('#steps-rows tr', rows => Object.fromEntries(rows.map(row => [row.cells[0].textContent, row.cells[1].textContent])));
        let shown = await steps();
        assert.equal(shown['秒＝ から読み取った数（double）'], '0.6999999999999999555910790149937383830547332763671875');
        assert.equal(shown['秒 × 1000（拡張精度、誤差なし）'], '699.9999999999999555910790149937383830547332763671875');
        assert.equal(shown['0 の方向へ切り捨てた合計'], '699');
        await retype(await box(page, '時＝'), '1');
        assert.equal(await status(page), '=3600700ミリ秒');
        assert.equal(await page.$eval('#difference', element => element.hidden), true);
        shown = await steps();
        assert.equal(shown['時・分のミリ秒 + 秒 × 1000（拡張精度の 64 ビットの仮数に丸めた値）'], '3600700');
        assert.equal(shown['時＝ の整数部'], '1');
        await retype(await box(page, '時＝'), '600');
        assert.equal((await steps())['0 の方向へ切り捨てた合計'], '範囲外');
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('what each box was read as: a note tied to the box for full-width digits, a comma, trailing text, a fraction of minutes, a colon form, bytes past the first 254', async () => {
        const { page, errors } = await open();
        const cases = [
            ['秒＝', '０．７', '全角の数字は読み取れないため、0 として計算しました。半角で「0.7」と入力してください。', '=0ミリ秒'],
            ['秒＝', '0,7', '「,」は小数点として読まないため、0 として計算しました。小数点は「.」で「0.7」と入力してください。', '=0ミリ秒'],
            ['秒＝', '0.7秒', '数値の後ろの「秒」は読まずに、0.7 として計算しました。', '=699ミリ秒'],
            ['分＝', '1.5', '時・分は整数だけを使うため、小数部を切り捨てて 1 として計算しました。', '=60000ミリ秒'],
            ['時＝', '1:00:00.7', '「時:分:秒」の形は 1 つの欄では読めないため、1 として計算しました。3 つの欄に分けるか、［まとめて換算］に入力してください。', '=3600000ミリ秒'],
            // 254 bytes, all of them read; one more, past what a box holds.
            ['秒＝', `0.7${' '.repeat(250)}x`, '数値の後ろの「x」は読まずに、0.7 として計算しました。', '=699ミリ秒'],
            ['秒＝', `0.7${' '.repeat(251)}x`, '数値の後ろの「x」は読まずに、0.7 として計算しました。 読み取るのは先頭の 254 バイトまでです。それ以降は無視しました。', '=699ミリ秒'],
        ];
        for (const [name, text, note, line] of cases) {
            for (const other of ['時＝', '分＝', '秒＝'])
                await retype(await box(page, other), '0');
            const element = await box(page, name);
            await retype(element, text);
            assert.equal(await status(page), line, text);
            const described = await element.evaluate(input => document.getElementById(input.getAttribute('aria-describedby'))?.textContent);
            assert.equal(described, note, text);
        }
        await retype(await box(page, '時＝'), '0');
        assert.equal(await (await box(page, '時＝')).evaluate(input => input.hasAttribute('aria-describedby')), false);
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('focus in a box selects its text: a click or Tab, then typing, replaces the 0', async () => {
        const { page } = await open();
        await page.reload();
        await page.waitForSelector('body[data-ready]');
        const hours = await box(page, '時＝');
        const { x, y } = await hours.boundingBox();
        await page.mouse.click(x + 3, y + 5);
        await page.keyboard.type('2');
        assert.equal(await hours.evaluate(input => input.value), '2');
        await page.keyboard.press('Tab');
        await page.keyboard.type('1');
        assert.equal(await (await box(page, '分＝')).evaluate(input => input.value), '1');
        assert.equal(await status(page), '=7260000ミリ秒');
        await page.close();
    });

    test('the address: ?h=&m=&s= fills the boxes, typing keeps it in step without history, ?lang= as browsers take a tag', async () => {
        const { page } = await open(`${PAGE_URL}?h=1&m=0&s=0.7`);
        assert.equal(await status(page), '=3600700ミリ秒');
        const entries = await page.evaluate(() => history.length);
        await retype(await box(page, '分＝'), '1');
        const params = new URL(await page.evaluate(() => location.href)).searchParams;
        assert.deepEqual([params.get('h'), params.get('m'), params.get('s')], ['1', '1', '0.7']);
        assert.equal(await page.evaluate(() => history.length), entries);
        // The address opened again gives the same calculation.
        const again = await open(await page.evaluate(() => location.href));
        assert.equal(await status(again.page), '=3660700ミリ秒');
        await (await button(again.page, 'English')).click();
        const switched = await again.page.evaluate(() => location.href);
        assert.equal(new URL(switched).searchParams.get('lang'), 'en');
        const english = await open(switched);
        assert.equal(await status(english.page), '=3660700 ms');
        for (const page of [again.page, english.page])
            await page.close();
        for (const [tag, lang] of [['EN', 'en'], ['en-US', 'en'], ['Ja', 'ja'], ['ja_JP', 'ja']]) {
            const tagged = await open(`${PAGE_URL}?lang=${tag}`, lang === 'ja' ? englishBrowser : browser);
            assert.equal(await tagged.page.evaluate(() => document.documentElement.lang), lang, tag);
            await tagged.page.close();
        }
        await page.close();
    });

    test('the way back: milliseconds to box texts that give exactly them, and into the calculator', async () => {
        const { page, errors } = await open();
        const milliseconds = await box(page, 'ミリ秒');
        for (const [total, hms, texts, why] of [
            ['700', '0:00:00.700', '時＝0　分＝0　秒＝0.7001', '秒＝0.7 では 699 ミリ秒になるため、0.7001 としています。'],
            ['3600700', '1:00:00.700', '時＝1　分＝0　秒＝0.7', ''],
            ['-3600500', '-1:00:00.500', '時＝-1　分＝0　秒＝-0.5', ''],
            ['2147483647', '596:31:23.647', '時＝596　分＝31　秒＝23.647', ''],
        ]) {
            await retype(milliseconds, total);
            assert.equal(await page.$eval('#hms', element => element.textContent), hms, total);
            assert.equal(await page.$eval('#box-texts', element => element.textContent), texts, total);
            assert.equal(await page.$eval('#box-texts-why', element => element.textContent), why, total);
            await (await button(page, '入力欄に反映')).click();
            assert.equal(await status(page), `=${total}ミリ秒`, total);
        }
        await retype(milliseconds, '2147483648');
        assert.equal(await (await button(page, '入力欄に反映')).evaluate(element => element.disabled), true);
        assert.equal(await milliseconds.evaluate(input => document.getElementById(input.getAttribute('aria-describedby')).textContent), '-2147483648～2147483647 の整数を入力してください。');
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('a batch with failed lines: each answer beside its line, the reasons in the page\'s language by line number', async () => {
        const { page, errors } = await open();
        const text = '1 0 0.7\n2,30\n600,0,0\n1:30\n\n0:1:0.7\n';
        await (await box(page, '入力')).evaluate((area, value) => {
            area.value = value;
            area.dispatchEvent(new Event('input'));
        }, text);
        await page.waitForFunction(() => document.querySelectorAll('#rows-body [role=row]').length === 6);
        const rows = await page.$$eval('#rows-body [role=row]', found => found.map(row => [...row.children].map(cell => cell.textContent)));
        assert.deepEqual(rows, [
            ['1', '1 0 0.7', '3600700', ''],
            ['2', '2,30', 'invalid', '2 列です（3 列必要です）'],
            ['3', '600,0,0', 'out-of-range', '範囲（約 ±596 時間）を超えています'],
            ['4', '1:30', 'invalid', 'コロンが 1 個です（時:分:秒 には 2 個必要です）'],
            ['5', '', '', ''],
            ['6', '0:1:0.7', '60699', ''],
        ]);
        assert.equal(await shownAnswers(page), native(Buffer.from(text)).output);
        assert.equal(await page.$eval('#counts', element => element.textContent), '6 行（無効 2 行、範囲外 1 行）');
        await (await button(page, 'English')).click();
        assert.equal(await page.$eval('#counts', element => element.textContent), '6 lines (2 invalid, 1 out of range)');
        assert.deepEqual(await page.$$eval('#rows-body [role=row]', found => found.slice(1, 4).map(row => row.children[3].textContent)),
            ['2 fields, expected 3', 'Beyond the range (about ±596 hours)', '1 colon, expected 2 for H:M:S']);
        // Nothing entered: no counts, nothing to copy or save.
        await (await box(page, 'Lines')).evaluate(area => {
            area.value = '';
            area.dispatchEvent(new Event('input'));
        });
        await page.waitForFunction(() => document.querySelectorAll('#rows-body [role=row]').length === 0);
        assert.equal(await page.$eval('#counts', element => element.textContent), '');
        for (const name of ['Copy results', 'Save results'])
            assert.equal(await (await button(page, name)).evaluate(element => element.disabled), true, name);
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('text dropped into the text area goes in; a dropped file still goes to the Workers', async () => {
        const { page, errors } = await open();
        const lines = await box(page, '入力');
        const taken = await lines.evaluate(area => {
            const transfer = new DataTransfer();
            transfer.setData('text/plain', '1 0 0.7\n');
            const over = new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true });
            area.dispatchEvent(over);
            const drop = new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });
            area.dispatchEvent(drop);
            return { over: over.defaultPrevented, drop: drop.defaultPrevented };
        });
        // The page leaves a drop of text to the browser, which puts it into the text area.
        assert.deepEqual(taken, { over: false, drop: false });
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('the module delayed by a second: the file chosen meanwhile waits and is answered once it is ready', async () => {
        const page = await browser.newPage();
        const errors = [];
        page.on('pageerror', error => errors.push(error.message));
        await page.evaluateOnNewDocument(() => {
            const compile = WebAssembly.compile;
            WebAssembly.compile = bytes => new Promise(resolve => setTimeout(resolve, 1000)).then(() => compile(bytes));
        });
        await page.goto(PAGE_URL);
        assert.equal(await (await button(page, '計算')).evaluate(element => element.disabled), true);
        assert.equal(await page.$eval('#module-state', element => element.hidden ? '' : element.textContent), '計算部を読み込んでいます…');
        const text = generatedLines(500, 4);
        writeFileSync(join(WORK_DIR, 'early.txt'), text);
        await (await page.$('#file')).uploadFile(join(WORK_DIR, 'early.txt'));
        assert.equal(await page.$eval('#file-state', element => element.textContent), 'early.txt は計算部の準備ができしだい読み込みます。');
        await page.waitForSelector('body[data-file-done]', { timeout: 30000 });
        assert.equal(await shownAnswers(page), native(Buffer.from(text)).output);
        assert.equal(await page.$eval('#module-state', element => element.hidden), true);
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('the module refused: the page says so in both languages and shows no number', async () => {
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(() => {
            WebAssembly.compile = () => Promise.reject(new WebAssembly.CompileError('refused'));
        });
        await page.goto(PAGE_URL);
        await page.waitForSelector('body[data-module-failed]');
        const said = await page.$$eval('#module-state p', lines => lines.map(line => [line.lang, line.textContent]));
        assert.deepEqual(said.map(([lang]) => lang), ['ja', 'en']);
        assert.ok(said[0][1].includes('WebAssembly') && said[1][1].includes('WebAssembly'));
        assert.equal(await page.$eval('#module-state', element => element.getAttribute('role')), 'alert');
        await retype(await box(page, '秒＝'), '0.7');
        assert.equal(await status(page), '');
        assert.equal(await (await button(page, '計算')).evaluate(element => element.disabled), true);
        await page.close();
    });

    test('the page script runs in strict mode from its first statement', async () => {
        const html = readFileSync(PAGE_PATH, 'utf8');
        assert.ok(html.includes("<script>'use strict';\n"), 'the script does not begin with the directive');
        const { page } = await open();
        // A strict function refuses to give its caller; a sloppy one gives null.
        assert.equal(await page.evaluate(() => {
            try {
                return String(window.showLanguage.caller);
            } catch (error) {
                return error.name;
            }
        }), 'TypeError');
        await page.close();
    });

    test('a file cut short before it is read ends as one that could not be read, with nothing left in the console', async () => {
        const page = await browser.newPage();
        const errors = [];
        page.on('pageerror', error => errors.push(error.message));
        page.on('console', message => {
            if (message.type() === 'error')
                errors.push(message.text());
        });
        // The module is late, so that the chosen file waits while it is cut on disk.
        await page.evaluateOnNewDocument(() => {
            const compile = WebAssembly.compile;
            WebAssembly.compile = bytes => new Promise(resolve => setTimeout(resolve, 1500)).then(() => compile(bytes));
        });
        await page.goto(PAGE_URL);
        const path = join(WORK_DIR, 'cut-short.txt');
        writeFileSync(path, generatedLines(300000, 6));
        await (await page.$('#file')).uploadFile(path);
        truncateSync(path, 100000);
        await page.waitForFunction(() => document.getElementById('file-state').textContent.startsWith('cut-short.txt を読み込めませんでした'), { timeout: 30000 });
        assert.equal(await page.$eval('#progress', element => element.hidden), true);
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('a picture of the page', async () => {
        const { page } = await open();
        await page.setViewport({ width: 900, height: 1100 });
        await retype(await box(page, '秒＝'), '0.7');
        await (await button(page, '計算')).click();
        await (await page.$('aria/計算の過程')).click();
        await retype(await box(page, 'ミリ秒'), '700');
        await page.$eval('#lines', area => {
            area.value = 'hours,minutes,seconds\n1,0,0.7\n0,1,"0.7"\n2,30\n600,0,0\n0 0 0.009\n1:00:00.7\n';
            area.dispatchEvent(new Event('input'));
        });
        await page.waitForFunction(() => document.querySelectorAll('#rows-body [role=row]').length === 7);
        await page.screenshot({ path: join(WORK_DIR, 'page.png') });
        // As printed: the calculator, its working and the answers, without the buttons (Firefox
        // gives a test no print media).
        if (!CHROMIUM) {
            await page.close();
            return;
        }
        await page.emulateMediaType('print');
        await page.evaluate(() => dispatchEvent(new Event('beforeprint')));
        assert.equal(await page.$eval('#steps', element => element.open), true);
        for (const id of ['calculate', 'copy', 'copy-answers', 'save-answers', 'language', 'lines'])
            assert.equal(await page.$eval(`#${id}`, element => getComputedStyle(element).display), 'none', id);
        await page.screenshot({ path: join(WORK_DIR, 'page-print.png'), fullPage: true });
        await page.close();
    });
});
