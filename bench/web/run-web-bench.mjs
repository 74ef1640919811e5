// The web build's speed, each figure a ratio of two things timed in turn in one run (A B B A …,
// the median of the ratios of the pairs), so that it holds on a machine whose speed drifts:
//
// - convertLines over the 5,000,000-line bench file (read from the page cache and answered into
//   one string), against the native zembrik-cli over the same file (output to /dev/null), and
//   against the plain JavaScript one-liner, with the count of lines that the one-liner gets wrong;
// - totalMilliseconds on typed durations against ms() from npm on the same durations written as
//   ms writes them ('0.7s', '1.5h'), per call;
// - Chromium: a 1,000,000-line file chosen with ファイルを選択, answered and saved, against
//   convertLines in Node.js over the same bytes, and the longest main-thread task meanwhile;
// - Chromium: a five-column table of the same 1,000,000 rows with a header (name, hours,
//   minutes, seconds, note), its fields chosen by name and a column added, answered and saved by
//   the page's Workers, against one Worker (a page told of one processor).
//
//   node run-web-bench.mjs NATIVE_CLI DURATION_LINES PACKAGE_DIR PAGE WORK_DIR [RUNS]
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import ms from 'ms';
import puppeteer from 'puppeteer-core';

const [nativeCli, durationLines, packageDir, pagePath, workDir, runsText] = process.argv.slice(2);
const RUNS = Number(runsText ?? 7);
mkdirSync(workDir, { recursive: true });
const { totalMilliseconds, convertLines } = await import(pathToFileURL(join(packageDir, 'index.js')).href);

const median = values => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = sorted.length >> 1;
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const seconds = milliseconds => (milliseconds / 1000).toFixed(3);

function makeInput(lines) {
    const path = join(workDir, `${lines}.txt`);
    if (!existsSync(path))
        spawnSync(durationLines, [String(lines), path], { stdio: 'inherit' });
    readFileSync(path);   // once, so that every run finds it in the page cache
    return path;
}

function timeNative(path) {
    const start = performance.now();
    // One thread, as convertLines answers on one: on a file zembrik-cli otherwise uses every core.
    const run = spawnSync('sh', ['-c', `exec "$0" --jobs=1 < "$1" > /dev/null`, nativeCli, path]);
    const time = performance.now() - start;
    if (run.status !== 0 && run.status !== 1)
        throw new Error(`zembrik-cli: status ${run.status}`);
    return time;
}

function timeConvertLines(path) {
    const start = performance.now();
    const { output } = convertLines(readFileSync(path));
    return { time: performance.now() - start, output };
}

// What a person writes for the job in JavaScript: split, multiply, truncate the milliseconds.
function oneLiner(text) {
    return text.split('\n').map(line => {
        const [h, m, s] = line.trim().split(/ +/);
        return h * 3600000 + m * 60000 + Math.trunc(s * 1000);
    }).join('\n');
}

function timeOneLiner(path) {
    const start = performance.now();
    const output = oneLiner(readFileSync(path, 'latin1'));
    return { time: performance.now() - start, output };
}

// Pairs in turn; the median of each side and of the ratios A / B. Which of the two goes first
// alternates: on this machine a run that follows a pause (the other program's run, in its own
// process) is slower by a third than one that follows work, so a fixed order would favour one.
function pairs(runs, a, b) {
    const as = [], bs = [], ratios = [];
    a();
    b();
    for (let i = 0; i < runs; ++i) {
        let timeA, timeB;
        if (i % 2 === 0) {
            timeA = a();
            timeB = b();
        } else {
            timeB = b();
            timeA = a();
        }
        as.push(timeA);
        bs.push(timeB);
        ratios.push(timeA / timeB);
    }
    return { a: median(as), b: median(bs), ratio: median(ratios), low: Math.min(...ratios), high: Math.max(...ratios) };
}

const rows = [];
function row(what, a, against, b, ratio) {
    rows.push([what, a, against, b, ratio]);
    console.log(`${what}: ${a} | ${against} ${b} | ${ratio}`);
}
const ratioText = ({ ratio, low, high }) => `${ratio.toFixed(2)} × (${low.toFixed(2)} to ${high.toFixed(2)})`;

// The 5,000,000-line file.
const bench = makeInput(5000000);
const lines5 = statSync(bench).size;
const native5 = pairs(RUNS, () => timeConvertLines(bench).time, () => timeNative(bench));
row(`convertLines over 5,000,000 lines (${lines5} bytes), s`, seconds(native5.a), 'zembrik-cli --jobs=1', seconds(native5.b), ratioText(native5));
const oneLine = pairs(Math.min(RUNS, 5), () => timeConvertLines(bench).time, () => timeOneLiner(bench).time);
row('the same, s', seconds(oneLine.a), 'the JavaScript one-liner', seconds(oneLine.b), ratioText(oneLine));
{
    const right = timeConvertLines(bench).output.split('\n');
    const guessed = timeOneLiner(bench).output.split('\n');
    let wrong = 0;
    for (let i = 0; i < right.length - 1; ++i)
        wrong += right[i] !== guessed[i];
    console.log(`the one-liner gets ${wrong} of ${right.length - 1} lines wrong (${(100 * wrong / (right.length - 1)).toFixed(1)} %)`);
}

// Typed durations: each with one unit in use, so that ms can be given the same duration.
{
    const typed = [];
    const written = [];
    const values = ['0.7', '1.5', '2', '30', '0.009', '12', '90', '0.25', '45', '3.5'];
    for (let i = 0; i < 1000; ++i) {
        const value = values[i % values.length];
        const unit = (i * 7) % 3;
        typed.push(unit === 0 ? [value, '0', '0'] : unit === 1 ? ['0', value, '0'] : ['0', '0', value]);
        written.push(value + ['h', 'm', 's'][unit]);
    }
    const CALLS = 2000000;
    let sink = 0;
    const timeOurs = () => {
        const start = performance.now();
        for (let i = 0; i < CALLS; ++i) {
            const [h, m, s] = typed[i % 1000];
            sink += totalMilliseconds(h, m, s);
        }
        return (performance.now() - start) * 1e6 / CALLS;
    };
    const timeMs = () => {
        const start = performance.now();
        for (let i = 0; i < CALLS; ++i)
            sink += ms(written[i % 1000]);
        return (performance.now() - start) * 1e6 / CALLS;
    };
    const perCall = pairs(RUNS, timeOurs, timeMs);
    row('totalMilliseconds on typed durations, ns a call', perCall.a.toFixed(1), "ms() on the same ('0.7s', '1.5h')", perCall.b.toFixed(1), ratioText(perCall));
    console.log(`(ms('0.7s') = ${ms('0.7s')}, totalMilliseconds(0, 0, '0.7') = ${totalMilliseconds(0, 0, '0.7')}; checksum ${sink})`);
}

// Where Chromium saves files, emptied.
async function emptyDownloads(browser, downloads) {
    rmSync(downloads, { recursive: true, force: true });
    mkdirSync(downloads, { recursive: true });
    await browser.defaultBrowserContext().setDownloadBehavior({ policy: 'allow', downloadPath: downloads });
}

// 結果を保存 pressed, and the file saved, once the browser has written its length whole.
async function saveAnswers(page, saved, length) {
    await page.click('#save-answers');
    while (!existsSync(saved) || readdirSync(dirname(saved)).some(name => name.endsWith('.crdownload')) || statSync(saved).size < length)
        await new Promise(resolve => setTimeout(resolve, 5));
    return saved;
}

// Chromium: a chosen file of 1,000,000 lines, answered and saved.
{
    const path = makeInput(1000000);
    const downloads = join(workDir, 'downloads');
    const browser = await puppeteer.launch({ browser: 'chrome', executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--accept-lang=ja'] });
    const expected = convertLines(readFileSync(path)).output;
    const times = [], nodeTimes = [], ratios = [], longest = [];
    for (let i = 0; i <= Math.min(RUNS, 5); ++i) {
        await emptyDownloads(browser, downloads);
        const page = await browser.newPage();
        await page.goto(pathToFileURL(pagePath).href);
        await page.waitForSelector('body[data-ready]');
        await page.evaluate(() => {
            window.longestTask = 0;
            new PerformanceObserver(list => {
                for (const entry of list.getEntries())
                    window.longestTask = Math.max(window.longestTask, entry.duration);
            }).observe({ type: 'longtask' });
        });
        const chooser = await page.evaluateHandle(() =>
            [...document.querySelectorAll('label')].find(label => label.textContent.trim() === 'ファイルを選択').control);
        const start = performance.now();
        await chooser.uploadFile(path);
        await page.waitForSelector('body[data-file-done]', { timeout: 300000 });
        const saved = await saveAnswers(page, join(downloads, '1000000-ms.txt'), expected.length);
        const time = performance.now() - start;
        longest.push(await page.evaluate(() => window.longestTask));
        await page.close();
        if (!readFileSync(saved, 'latin1').startsWith(expected) || statSync(saved).size !== expected.length)
            throw new Error('the saved answers differ from convertLines');
        const nodeTime = timeConvertLines(path).time;
        if (i === 0)
            continue;   // the first run warms both up
        times.push(time);
        nodeTimes.push(nodeTime);
        ratios.push(time / nodeTime);
    }
    await browser.close();
    row('Chromium: a 1,000,000-line file chosen, answered and saved, s', seconds(median(times)), 'convertLines in Node.js', seconds(median(nodeTimes)),
        ratioText({ ratio: median(ratios), low: Math.min(...ratios), high: Math.max(...ratios) }));
    console.log(`longest main-thread task meanwhile, ms: ${Math.max(...longest).toFixed(0)} (per run: ${longest.map(t => t.toFixed(0)).join(', ')})`);
}

// Chromium: the same rows as a five-column table, answered and saved by the page's pieces and by
// one Worker, the two pages set up once and given the file in turn.
{
    const path = join(workDir, 'five.csv');
    if (!existsSync(path)) {
        const rows = readFileSync(makeInput(1000000), 'latin1').split('\n').slice(0, -1)
            .map((line, number) => `n${number},${line.trim().split(/\s+/).join(',')},"note ${number % 1000}, kept"\n`);
        writeFileSync(path, `name,hours,minutes,seconds,note\n${rows.join('')}`, 'latin1');
    }
    const expected = spawnSync(nativeCli, ['--header', '--fields=hours,minutes,seconds', '--append'], { input: readFileSync(path), maxBuffer: 1 << 30 }).stdout;
    const downloads = join(workDir, 'downloads');
    const browser = await puppeteer.launch({ browser: 'chrome', executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--accept-lang=ja'] });
    const setUp = async cores => {
        const page = await browser.newPage();
        if (cores)
            await page.evaluateOnNewDocument(count => Object.defineProperty(Navigator.prototype, 'hardwareConcurrency', { get: () => count }), cores);
        await page.goto(pathToFileURL(pagePath).href);
        await page.waitForSelector('body[data-ready]');
        await page.click('#opt-header');
        await page.click('#opt-append');
        await page.select('#opt-form', '3');
        return page;
    };
    // Each page is brought to the front for its turn: Chromium holds back a hidden page's frames.
    const answer = async page => {
        await page.bringToFront();
        await emptyDownloads(browser, downloads);
        await page.evaluate(() => delete document.body.dataset.fileDone);
        const start = performance.now();
        await (await page.$('#file')).uploadFile(path);
        await page.waitForSelector('body[data-file-done]', { timeout: 300000 });
        // The first time, the fields are chosen by the header's names, each answering the file again.
        for (const [id, name] of [['#opt-hours', 'hours'], ['#opt-minutes', 'minutes'], ['#opt-seconds', 'seconds']]) {
            if (await page.$eval(id, element => element.value) !== name) {
                await page.evaluate(() => delete document.body.dataset.fileDone);
                await page.select(id, name);
                await page.waitForSelector('body[data-file-done]', { timeout: 300000 });
            }
        }
        const saved = await saveAnswers(page, join(downloads, 'five-ms.txt'), expected.length);
        const time = performance.now() - start;
        if (!readFileSync(saved).equals(expected))
            throw new Error('the saved table differs from zembrik-cli\'s');
        return { time, pieces: Number(await page.evaluate(() => document.body.dataset.filePieces)) };
    };
    const [many, one] = [await setUp(null), await setUp(1)];
    const pieces = (await answer(many)).pieces;
    await answer(one);
    const manyTimes = [], oneTimes = [], ratios = [];
    for (let i = 0; i < Math.min(RUNS, 5); ++i) {
        const order = i % 2 === 0 ? [many, one] : [one, many];
        const times = new Map();
        for (const page of order)
            times.set(page, (await answer(page)).time);
        manyTimes.push(times.get(many));
        oneTimes.push(times.get(one));
        ratios.push(times.get(many) / times.get(one));
    }
    await browser.close();
    row(`Chromium: a five-column table of 1,000,000 rows (${statSync(path).size} bytes) chosen, header, fields by name, a column added, answered and saved in ${pieces} pieces, s`,
        seconds(median(manyTimes)), 'by one Worker', seconds(median(oneTimes)),
        ratioText({ ratio: median(ratios), low: Math.min(...ratios), high: Math.max(...ratios) }));
}

console.log(`\nmodule ${statSync(join(packageDir, '..', '..', 'zembrik.wasm')).size} bytes, page ${statSync(pagePath).size} bytes`);
