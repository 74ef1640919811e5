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
// Slices of a chosen file, each read and answered in one piece of the Worker's time.
const SLICE = 1 << 22;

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
let worker = null;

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

// The Worker's own code, given to it as source: it reads the file slice by slice, answers each
// slice in the module and keeps only the answers, gathered into one Blob.
function fileWorker() {
    let ready = null;
    self.onmessage = async ({ data }) => {
        if (data.module) {
            ready = WebAssembly.instantiate(data.module, {}).then(instance => bindZembrik(instance.exports));
            return;
        }
        const core = await ready;
        const { file, shownLines, slice } = data;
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
        }, () => {});
        try {
            for (let from = 0; from < file.size; from += slice) {
                batch.write(new Uint8Array(await file.slice(from, from + slice).arrayBuffer()));
                batch.flush();
                self.postMessage({ progress: Math.min(from + slice, file.size) / file.size, shown });
            }
        } catch {
            // A file that went away or cannot be read: a rejected read is no error event.
            self.postMessage({ failed: true, shown });
            return;
        }
        const { lines: lineCount, invalid, outOfRange } = batch.end();
        self.postMessage({ done: true, shown, shownCount, lineCount, invalid, outOfRange, blob: new Blob(parts, { type: 'text/plain' }) });
    };
}

function startWorker() {
    const source = `'use strict';\n${bindZembrik.toString()}\n(${fileWorker.toString()})();\n`;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.postMessage({ module: wasmModule });
}

// A Worker waits, its module ready, for the first file; one that is busy with an earlier file
// is given up for a new one.
let workerBusy = false;

function answerFile(file) {
    if (!file)
        return;
    if (workerBusy) {
        worker.terminate();
        startWorker();
    }
    workerBusy = true;
    const progress = $('progress');
    showFileState(() => t('reading')(file.name));
    progress.hidden = false;
    progress.value = 0;
    const name = `${file.name.replace(/\.[^.]*$/, '')}-ms.txt`;
    saved = { text: '', blob: null, name };
    $('save-answers').disabled = true;
    answers.value = '';
    const failed = () => {
        workerBusy = false;
        worker.terminate();
        startWorker();
        progress.hidden = true;
        showFileState(() => t('failed')(file.name));
        $('save-answers').disabled = false;
    };
    worker.onmessage = ({ data }) => {
        if (answers.value.length !== data.shown.length)
            answers.value = data.shown;
        if (data.failed) {
            failed();
            return;
        }
        if (!data.done) {
            progress.value = data.progress;
            return;
        }
        workerBusy = false;
        progress.hidden = true;
        saved = { text: '', blob: data.blob, name };
        $('save-answers').disabled = false;
        showCounts(data.lineCount, data.invalid, data.outOfRange);
        showFileState(() => t('done')(file.name, data.lineCount, data.shownCount));
        // The page's state on its body, for whatever drives the page from outside (a test, a
        // script of the user's): a file has been answered, the module is ready.
        document.body.dataset.fileDone = String(Date.now());
    };
    worker.onerror = failed;
    worker.postMessage({ file, shownLines: SHOWN_LINES, slice: SLICE });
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
    if (workerBusy) {
        workerBusy = false;
        worker.terminate();
        startWorker();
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
    startWorker();
    showLanguage();
    answerPasted();
    document.body.dataset.ready = 'true';
});
