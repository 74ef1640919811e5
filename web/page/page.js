// The page: the calculator, the pasted batch and the chosen file, over the module.
'use strict';

const TEXTS = {
    ja: {
        intro: '時・分・秒を、Zembrik のウィンドウと同じ規則で 1 つのミリ秒の整数にします。',
        calculatorTitle: '1 つの時間',
        hours: '時＝', minutes: '分＝', seconds: '秒＝',
        calculate: '計算', copy: 'コピー',
        batchTitle: 'たくさんの時間',
        batchHelp: '1 行に 1 つ、時 分 秒（空白、タブ、CSV）。答えは zembrik-cli と同じです。',
        lines: 'まとめて換算', answers: '結果',
        copyAnswers: '結果をコピー', saveAnswers: '結果を保存', chooseFile: 'ファイルを選択',
        dropHint: 'ファイルはこのページに落としても読めます。',
        switchTo: 'English', switchLang: 'en',
        counts: (lines, invalid, outOfRange) => `${lines} 行: invalid ${invalid} 行、out-of-range ${outOfRange} 行`,
        reading: name => `${name} を読んでいます…`,
        done: (name, lines, shown) => `${name}: ${lines} 行を換算しました。結果には最初の ${shown} 行を表示しています。全部は「結果を保存」で保存できます。`,
        failed: name => `${name} を読めませんでした。`,
    },
    en: {
        intro: 'Hours, minutes and seconds as one whole number of milliseconds, by the same rule as the Zembrik window.',
        calculatorTitle: 'One duration',
        hours: 'Hours', minutes: 'Minutes', seconds: 'Seconds',
        calculate: 'Calculate', copy: 'Copy',
        batchTitle: 'Many durations',
        batchHelp: 'One per line, hours minutes seconds (spaces, tabs or CSV). The answers are those of zembrik-cli.',
        lines: 'Many durations', answers: 'Results',
        copyAnswers: 'Copy results', saveAnswers: 'Save results', chooseFile: 'Choose file',
        dropHint: 'A file dropped on this page is read too.',
        switchTo: '日本語', switchLang: 'ja',
        counts: (lines, invalid, outOfRange) => `${lines} lines: ${invalid} invalid, ${outOfRange} out-of-range`,
        reading: name => `Reading ${name}…`,
        done: (name, lines, shown) => `${name}: ${lines} lines answered. Results shows the first ${shown}; Save results saves them all.`,
        failed: name => `${name} could not be read.`,
    },
};

// A file's first answers are shown, never the whole: a text area of a million lines takes the
// browser seconds to draw.
const SHOWN_LINES = 1000;
// Slices of a chosen file, each answered in one piece of a Worker's time while the next is read.
const SLICE = 1 << 20;
// A chosen file is answered by several Workers at once, each on a range of its bytes: as many as
// the machine has cores, but no more than POOL_MOST, and none on less than PIECE_LEAST bytes,
// where handing out a piece would cost more than answering it. Eight answered a file of a
// million lines in Chromium only a few milliseconds sooner than four, within the runs' spread,
// the handing over and the saving of the file taking the rest; and every Worker holds a thread
// and a module instance for the page's whole life.
const POOL_MOST = 4;
const PIECE_LEAST = 1 << 20;

const $ = id => document.getElementById(id);
const fields = [$('hours'), $('minutes'), $('seconds')];
const result = $('result');
const lines = $('lines');
const answers = $('answers');

let language = chooseLanguage();
let zembrik = null;
let wasmModule = null;
// What 結果 answers: a pasted text (its output as text) or a chosen file (its output as a Blob).
let saved = { text: '', blob: null, name: 'results.txt' };

function chooseLanguage() {
    const asked = new URLSearchParams(location.search).get('lang');
    if (asked === 'ja' || asked === 'en')
        return asked;
    const preferred = navigator.languages && navigator.languages.length > 0 ? navigator.languages[0] : navigator.language;
    return !preferred || preferred.toLowerCase().startsWith('ja') ? 'ja' : 'en';
}

function t(key) {
    return TEXTS[language][key];
}

function showLanguage() {
    document.documentElement.lang = language;
    for (const element of document.querySelectorAll('[data-text]'))
        element.textContent = t(element.dataset.text);
    const button = $('language');
    button.textContent = t('switchTo');
    button.lang = t('switchLang');
    calculate();
    if (shownCounts)
        showCounts(...shownCounts);
    showFileState();
}

// What the file line says, in the language of the moment: the hint, or how a file went.
let fileState = () => t('dropHint');

function showFileState(state) {
    if (state)
        fileState = state;
    $('file-state').textContent = fileState();
}

// The line as the window shows it; in English the same total with the words in English.
function calculate() {
    if (!zembrik)
        return;
    const texts = fields.map(field => field.value);
    const total = zembrik.totalOrNull(...texts);
    if (language === 'ja')
        result.textContent = zembrik.resultText(...texts);
    else
        result.textContent = total === null ? '=out of range' : `=${total} ms`;
    $('copy').disabled = total === null;
    $('copy').dataset.value = total === null ? '' : String(total);
}

async function copyText(text) {
    try {
        await navigator.clipboard.writeText(text);
    } catch {
        // Without the asynchronous clipboard (an older browser, a denied permission), the
        // selection is copied as a person would.
        const area = document.createElement('textarea');
        area.value = text;
        document.body.append(area);
        area.select();
        document.execCommand('copy');
        area.remove();
    }
}

// The counts shown last, to be said again in the other language.
let shownCounts = null;

function showCounts(lineCount, invalid, outOfRange) {
    shownCounts = [lineCount, invalid, outOfRange];
    $('counts').textContent = t('counts')(lineCount, invalid, outOfRange);
}

// A pasted text: small enough to answer at once, on the main thread.
function answerPasted() {
    if (!zembrik)
        return;
    const text = lines.value;
    const { output, lines: lineCount, invalid, outOfRange } = zembrik.convertLinesAs('zembrik', text);
    answers.value = output;
    saved = { text: output, blob: null, name: 'results.txt' };
    showCounts(lineCount, invalid, outOfRange);
}

function save() {
    const blob = saved.blob ?? new Blob([saved.text], { type: 'text/plain' });
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = saved.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The Worker's own code, given to it as source: it reads its piece of the file slice by slice,
// answers each slice in the module and keeps only the answers, gathered into one Blob.
function fileWorker() {
    // Past its range a piece reads on only to finish the line it is in, nearly always a short
    // one: from a small read, doubled for a line that goes on.
    const TAIL = 1 << 12;
    const LINE_FEED = 10;
    let ready = null;
    self.onmessage = async ({ data }) => {
        if (data.module) {
            ready = WebAssembly.instantiate(data.module, {}).then(instance => bindZembrik(instance.exports));
            return;
        }
        const core = await ready;
        const { file, from, to, shownLines, slice } = data;
        const parts = [];
        let shown = '';
        let shownCount = 0;
        const ascii = new TextDecoder('latin1');
        const batch = core.startLines(view => {
            parts.push(view.slice());
            if (shownCount < shownLines) {
                const text = ascii.decode(view);
                let end = 0;
                while (shownCount < shownLines && end < text.length) {
                    end = text.indexOf('\n', end) + 1;
                    ++shownCount;
                }
                shown += text.slice(0, end);
            }
        }, () => {}, from > 0);
        // The piece holds the lines whose first byte lies in [from, to), a line beginning at 0 or
        // after a line feed: it begins after the first line feed at or after from - 1 and ends
        // after the first at or after to - 1. A line longer than the range leaves it no line.
        let answered = 0;
        try {
            let tail = TAIL;
            const read = at => {
                let length = Math.min(slice, to - at);
                if (at >= to) {
                    length = tail;
                    tail = Math.min(2 * tail, slice);
                }
                return file.slice(at, at + length).arrayBuffer();
            };
            let at = from === 0 ? 0 : from - 1;
            let begun = from === 0;
            let next = at < file.size && (begun || at < to) ? read(at) : null;
            while (next) {
                const bytes = new Uint8Array(await next);
                let begin = 0;
                if (!begun) {
                    begin = bytes.indexOf(LINE_FEED) + 1;
                    begun = begin > 0;
                }
                let end = bytes.length;
                let finished = false;
                if (begun && at + bytes.length >= to) {
                    const lineFeed = bytes.indexOf(LINE_FEED, Math.max(begin - 1, to - 1 - at, 0));
                    finished = lineFeed >= 0;
                    if (finished)
                        end = lineFeed + 1;
                }
                at += bytes.length;
                // The next slice is read while this one is answered.
                next = !finished && at < file.size && (begun || at < to) ? read(at) : null;
                if (begun) {
                    batch.write(bytes.subarray(begin, end));
                    batch.flush();
                    answered += end - begin;
                    self.postMessage({ answered, shown, shownCount });
                }
            }
        } catch {
            // A file that went away or cannot be read: a rejected read is no error event.
            self.postMessage({ failed: true });
            return;
        }
        const { lines: lineCount, invalid, outOfRange } = batch.end();
        self.postMessage({ done: true, answered, shown, shownCount, lineCount, invalid, outOfRange, blob: new Blob(parts, { type: 'text/plain' }) });
    };
}

// Workers wait, their module ready, for the first file, so that choosing one costs no start-up;
// a pool that is busy with an earlier file is given up for a new one.
let pool = [];
// The file being answered, one token each time, null while the pool waits: a message that a
// Worker sent before it was given up, still on its way, changes nothing.
let currentJob = null;

function startPool() {
    const source = `'use strict';\n${bindZembrik.toString()}\n(${fileWorker.toString()})();\n`;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const size = Math.max(1, Math.min(POOL_MOST, navigator.hardwareConcurrency || 1));
    pool = Array.from({ length: size }, () => {
        const worker = new Worker(url);
        worker.postMessage({ module: wasmModule });
        return worker;
    });
    URL.revokeObjectURL(url);
}

function givePoolUp() {
    currentJob = null;
    for (const worker of pool)
        worker.terminate();
    startPool();
}

// The first n lines of a text of whole lines.
function firstLines(text, n) {
    let end = 0;
    for (let i = 0; i < n; ++i)
        end = text.indexOf('\n', end) + 1;
    return text.slice(0, end);
}

// The first answers in the file's order: a piece's lines follow all of the earlier pieces'
// lines, so a piece still being answered ends what can be shown.
function firstAnswers(pieces) {
    let text = '';
    let count = 0;
    for (const piece of pieces) {
        const taken = Math.min(piece.shownCount, SHOWN_LINES - count);
        text += taken === piece.shownCount ? piece.shown : firstLines(piece.shown, taken);
        count += taken;
        if (count === SHOWN_LINES || !piece.done)
            break;
    }
    return { text, count };
}

// The file is cut into ranges of at least PIECE_LEAST bytes, one a Worker; each Worker answers
// the lines that begin in its range, and the answers, counts and bytes of the pieces add up to
// those of the whole.
function answerFile(file) {
    if (!file)
        return;
    if (currentJob)
        givePoolUp();
    const job = {};
    currentJob = job;
    const progress = $('progress');
    showFileState(() => t('reading')(file.name));
    progress.hidden = false;
    progress.value = 0;
    const name = `${file.name.replace(/\.[^.]*$/, '')}-ms.txt`;
    saved = { text: '', blob: null, name };
    $('save-answers').disabled = true;
    answers.value = '';
    const count = Math.max(1, Math.min(pool.length, Math.floor(file.size / PIECE_LEAST)));
    const pieces = Array.from({ length: count }, () => ({ answered: 0, shown: '', shownCount: 0, done: null }));
    let left = count;
    const failed = () => {
        givePoolUp();
        progress.hidden = true;
        showFileState(() => t('failed')(file.name));
        $('save-answers').disabled = false;
    };
    // Shows the first answers so far; gives how many lines they are.
    const showAnswers = () => {
        const { text, count: shownCount } = firstAnswers(pieces);
        if (answers.value.length !== text.length)
            answers.value = text;
        return shownCount;
    };
    const finish = () => {
        currentJob = null;
        progress.hidden = true;
        const sum = key => pieces.reduce((total, piece) => total + piece.done[key], 0);
        const lineCount = sum('lineCount');
        saved = { text: '', blob: new Blob(pieces.map(piece => piece.done.blob), { type: 'text/plain' }), name };
        $('save-answers').disabled = false;
        const shownCount = showAnswers();
        showCounts(lineCount, sum('invalid'), sum('outOfRange'));
        showFileState(() => t('done')(file.name, lineCount, shownCount));
        // The page's state on its body, for whatever drives the page from outside (a test, a
        // script of the user's): a file has been answered, in so many pieces; the module is ready.
        document.body.dataset.filePieces = String(count);
        document.body.dataset.fileDone = String(Date.now());
    };
    pieces.forEach((piece, k) => {
        const worker = pool[k];
        worker.onmessage = ({ data }) => {
            if (currentJob !== job)
                return;
            if (data.failed) {
                failed();
                return;
            }
            Object.assign(piece, { answered: data.answered, shown: data.shown, shownCount: data.shownCount });
            if (data.done)
                piece.done = data;
            if (piece.shownCount > 0 || data.done)
                showAnswers();
            progress.value = pieces.reduce((sum, { answered }) => sum + answered, 0) / Math.max(file.size, 1);
            if (data.done && --left === 0)
                finish();
        };
        worker.onerror = () => {
            if (currentJob === job)
                failed();
        };
        worker.postMessage({ file, from: Math.floor(k * file.size / count), to: Math.floor((k + 1) * file.size / count), shownLines: SHOWN_LINES, slice: SLICE });
    });
}

$('calculator').addEventListener('submit', event => {
    event.preventDefault();
    calculate();
});
for (const field of fields)
    field.addEventListener('input', calculate);
$('copy').addEventListener('click', () => {
    if ($('copy').dataset.value)
        copyText($('copy').dataset.value);
});
// 結果 answers what came last: a paste gives up a file still being answered.
lines.addEventListener('input', () => {
    if (currentJob) {
        givePoolUp();
        $('progress').hidden = true;
        showFileState(() => t('dropHint'));
        $('save-answers').disabled = false;
    }
    answerPasted();
});
$('copy-answers').addEventListener('click', () => copyText(answers.value));
$('save-answers').addEventListener('click', save);
// The input is emptied once its file is taken, so that choosing the same file again answers it
// again (a changed file, say).
$('file').addEventListener('change', event => {
    answerFile(event.target.files[0]);
    event.target.value = '';
});
$('language').addEventListener('click', () => {
    language = language === 'ja' ? 'en' : 'ja';
    showLanguage();
});
document.addEventListener('dragover', event => {
    event.preventDefault();
    document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', event => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    answerFile(event.dataTransfer.files[0]);
});

WebAssembly.instantiate(moduleBytes(MODULE_BASE64), {}).then(({ module, instance }) => {
    wasmModule = module;
    zembrik = bindZembrik(instance.exports);
    startPool();
    showLanguage();
    answerPasted();
    document.body.dataset.ready = 'true';
});
