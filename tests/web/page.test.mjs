// The page in a real browser, Debian's chromium or firefox-esr (ZEMBRIK_BROWSER), headless,
// opened from disk as a person opens the file: boxes and buttons found by their labels, typing,
// 計算 and Enter, the language by the browser's preference, the link and the switch, pasted lines
// and a chosen file against the native zembrik-cli, the saved file byte for byte, no request
// leaving the page, no sideways scroll at 320 px; the clipboard over a local http server (a
// file:// page has no origin to grant it to). Saves a picture of the page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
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

function native(input) {
    const run = spawnSync(NATIVE, [], { input, maxBuffer: 1 << 30 });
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

// A file of exactly `size` bytes (latin1, one byte a char) of tricky lines, with each planted
// text placed so that its `anchor`th byte stands at `at`, and `last` at the end, a last line
// without a line feed. Every planted text begins a line.
function plantedFile(size, plants, last, seed) {
    // The high bits of the generator: its low ones repeat within a few lines.
    const below = numbersBelow(seed);
    const trickyLine = () => TRICKY_LINES[Math.floor(below(2 ** 31) / 2 ** 31 * TRICKY_LINES.length)];
    const chunks = [];
    let length = 0;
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

async function retype(element, text) {
    await element.click({ clickCount: 3 });
    await element.evaluate(input => input.select());
    await element.press('Backspace');
    await element.type(text);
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
        assert.equal(await page.$$eval('[role="status"], output', elements => elements.length), 1);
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
        await minutes.press('Enter');
        assert.equal(await status(page), '=60699ミリ秒');
        assert.equal(page.url(), PAGE_URL);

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
        for (let i = 0; i < 11; ++i) {
            await page.keyboard.press('Tab');
            reached.push(await page.evaluate(() => {
                const element = document.activeElement;
                const style = getComputedStyle(element.matches('input[type=file]') ? element.parentElement.firstElementChild : element);
                return { id: element.id, outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
            }));
        }
        const ids = reached.map(entry => entry.id);
        for (const id of ['language', 'hours', 'minutes', 'seconds', 'calculate', 'copy', 'lines', 'answers', 'copy-answers', 'save-answers', 'file'])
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
        assert.equal(await (await box(page, '結果')).evaluate(area => area.value), native(Buffer.from('1:00:00.7\n0 1 0.7\n')).output);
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
        const shown = await (await box(page, '結果')).evaluate(area => area.value);
        assert.equal(shown, expected.split('\n').slice(0, 1000).join('\n') + '\n');
        assert.equal(await page.evaluate(() => document.body.dataset.filePieces), '1', 'a small file, one Worker');
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('100,000 pasted lines: 結果 holds what zembrik-cli prints, and the count of the lines it could not answer', async () => {
        const text = generatedLines(100000, 15);
        const expected = native(Buffer.from(text, 'utf8'));
        const { page, errors } = await open();
        const lines = await box(page, 'まとめて換算');
        await lines.evaluate((area, value) => {
            area.focus();
            area.value = value;
            area.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' }));
        }, text);
        const answers = await box(page, '結果');
        assert.equal(await answers.evaluate(area => area.readOnly), true);
        const got = await answers.evaluate(area => area.value);
        assert.equal(got.length, expected.output.length);
        assert.ok(got === expected.output, 'the answers differ from zembrik-cli\'s');
        const { invalid, outOfRange } = counts(expected.output);
        assert.ok(invalid > 0 && outOfRange > 0);
        const said = await page.$eval('#counts', element => element.textContent);
        assert.ok(said.includes(`invalid ${invalid} 行`) && said.includes(`out-of-range ${outOfRange} 行`), said);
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
        const shown = await (await box(page, '結果')).evaluate(area => area.value);
        const firstLines = expected.output.split('\n').slice(0, 1000).join('\n') + '\n';
        assert.ok(shown === firstLines, 'the first answers differ from zembrik-cli\'s');
        const { invalid, outOfRange } = counts(expected.output);
        const said = await page.$eval('#counts', element => element.textContent);
        assert.ok(said.includes(`invalid ${invalid} 行`) && said.includes(`out-of-range ${outOfRange} 行`), said);

        const bytes = await saveAnswers(page, 'file-input-ms.txt');
        assert.equal(bytes.length, Buffer.byteLength(expected.output, 'latin1'));
        assert.ok(bytes.equals(Buffer.from(expected.output, 'latin1')), 'the saved file differs from zembrik-cli\'s output');
        const outside = requests.filter(url => url !== PAGE_URL && !url.startsWith('blob:') && !url.startsWith('data:'));
        assert.deepEqual(outside, []);

        // The other language says the same of the file.
        await (await button(page, 'English')).click();
        assert.ok((await page.$eval('#file-state', element => element.textContent)).includes(`${expected.output.split('\n').length - 1} lines answered`));
        assert.equal(await page.$eval('#counts', element => element.textContent),
            `${expected.output.split('\n').length - 1} lines: ${invalid} invalid, ${outOfRange} out-of-range`);
        assert.equal(await (await box(page, 'Results')).evaluate(area => area.value), firstLines);
        assert.deepEqual(errors, []);
        await page.close();
    });

    test('a file answered by pools of 1, 3 and 8 Workers, its cuts on hard lines: the saved file and the counts are zembrik-cli\'s', async () => {
        const size = 5.5 * 2 ** 20 + 321;
        const quarter = Math.floor(size / 4);
        const files = {
            'cuts-first.txt': plantedFile(size, plantsAtCuts(size, CUT_KINDS.slice(0, 5)), '0 0 0.7', 1),
            'cuts-second.txt': plantedFile(size, plantsAtCuts(size, CUT_KINDS.slice(5)), '1:00:00.7\r', 2),
            // A line from near the start to past half of the file, longer than a quarter of it: the
            // second of four pieces begins in it and holds no line at all, and the first answers
            // come from more than one piece. The cuts after it fall on hard lines too.
            'long-line.txt': plantedFile(size, [
                { at: quarter, anchor: quarter - 2000, text: `${' '.repeat(Math.floor(size / 2) + 100 - 2000 - 9)}1 0 0.7\r\n` },
                ...plantsAtCuts(size, CUT_KINDS).filter(({ at }) => at > size / 2 + 100),
            ], '\xEF\xBB\xBF', 3),
        };
        const expected = {};
        for (const [name, bytes] of Object.entries(files)) {
            assert.equal(bytes.length, size, name);
            writeFileSync(join(WORK_DIR, name), bytes);
            expected[name] = native(bytes).output;
        }
        if (CHROMIUM)
            await browser.defaultBrowserContext().setDownloadBehavior({ policy: 'allow', downloadPath: DOWNLOADS });
        const piecesSeen = [];
        for (const cores of [1, 3, 8]) {
            const page = await browser.newPage();
            const errors = [];
            page.on('pageerror', error => errors.push(error.message));
            await page.evaluateOnNewDocument(count => Object.defineProperty(Navigator.prototype, 'hardwareConcurrency', { get: () => count }), cores);
            await page.goto(PAGE_URL);
            await page.waitForSelector('body[data-ready]');
            const chooser = await page.$('#file');
            for (const name of Object.keys(files)) {
                const what = `${name}, ${cores} cores`;
                await page.evaluate(() => delete document.body.dataset.fileDone);
                await chooser.uploadFile(join(WORK_DIR, name));
                await page.waitForSelector('body[data-file-done]', { timeout: 120000 });
                const pieces = Number(await page.evaluate(() => document.body.dataset.filePieces));
                piecesSeen.push(pieces);
                // As many pieces as processors, up to four: the file has room for five.
                assert.equal(pieces, Math.min(cores, 4), what);
                const output = expected[name];
                const shown = await page.$eval('#answers', area => area.value);
                assert.ok(shown === output.split('\n').slice(0, 1000).join('\n') + '\n', `${what}: the first answers differ from zembrik-cli's`);
                const { lines, invalid, outOfRange } = counts(output);
                assert.equal(await page.$eval('#counts', element => element.textContent), `${lines} 行: invalid ${invalid} 行、out-of-range ${outOfRange} 行`, what);
                const saved = await saveAnswers(page, name.replace('.txt', '-ms.txt'));
                rmSync(join(DOWNLOADS, name.replace('.txt', '-ms.txt')));
                assert.equal(saved.length, output.length, what);
                assert.ok(saved.equals(Buffer.from(output, 'latin1')), `${what}: the saved file differs from zembrik-cli's output`);
            }
            // A file chosen while another is being answered: the pool gives the first up, and
            // what 結果 shows and saves is the second's alone.
            await chooser.uploadFile(join(WORK_DIR, 'long-line.txt'));
            await chooser.uploadFile(join(WORK_DIR, 'cuts-first.txt'));
            await page.waitForFunction(() => document.getElementById('file-state').textContent.startsWith('cuts-first.txt: '), { timeout: 120000 });
            const output = expected['cuts-first.txt'];
            assert.ok(await page.$eval('#answers', area => area.value) === output.split('\n').slice(0, 1000).join('\n') + '\n', `${cores} cores: the first answers of the second file`);
            const saved = await saveAnswers(page, 'cuts-first-ms.txt');
            rmSync(join(DOWNLOADS, 'cuts-first-ms.txt'));
            assert.ok(saved.equals(Buffer.from(output, 'latin1')), `${cores} cores: the saved file is not the second file's answers`);
            assert.deepEqual(errors, []);
            await page.close();
        }
        // The cuts planted are those that three and four pieces make.
        assert.ok(piecesSeen.includes(3) && piecesSeen.includes(4), `pieces: ${piecesSeen}`);
    });

    test('the clipboard: コピー copies the number alone, 結果をコピー the answers, a paste goes in as typed', { skip: !CHROMIUM && 'Firefox grants no clipboard permission to a test' }, async () => {
        await browser.defaultBrowserContext().overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
        const { page, errors } = await open(`${origin}/zembrik.html`);
        const read = () => page.evaluate(() => navigator.clipboard.readText());
        await retype(await box(page, '時＝'), '-1');
        await retype(await box(page, '秒＝'), '-0.5');
        await (await button(page, 'コピー')).click();
        assert.equal(await read(), '-3600500');

        const text = generatedLines(2000, 3);
        await page.evaluate(value => navigator.clipboard.writeText(value), text);
        await (await box(page, 'まとめて換算')).click();
        await page.keyboard.down('Control');
        await page.keyboard.press('v');
        await page.keyboard.up('Control');
        const expected = native(Buffer.from(text, 'utf8')).output;
        assert.equal(await (await box(page, '結果')).evaluate(area => area.value), expected);
        await page.evaluate(() => navigator.clipboard.writeText(''));
        await (await button(page, '結果をコピー')).click();
        assert.equal(await read(), expected);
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

    test('a picture of the page', async () => {
        const { page } = await open();
        await page.setViewport({ width: 900, height: 760 });
        await retype(await box(page, '時＝'), '1');
        await retype(await box(page, '秒＝'), '0.7');
        await (await button(page, '計算')).click();
        await page.$eval('#lines', area => {
            area.value = 'hours,minutes,seconds\n1,0,0.7\n0,1,"0.7"\n2,30\n600,0,0\n0 0 0.009\n1:00:00.7\n';
            area.dispatchEvent(new Event('input'));
        });
        await page.screenshot({ path: join(WORK_DIR, 'page.png') });
        await page.close();
    });
});
