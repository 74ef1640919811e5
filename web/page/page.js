// The page: the calculator and its working, the way back from milliseconds, pasted lines and a
// chosen file, over the module.

// A batch's first lines are shown as rows, never the whole: a table of a million rows takes the
// browser seconds to draw. Of the lines that failed beyond them, the first reasons are listed.
const SHOWN_LINES = 1000;
const SHOWN_REASONS = 1000;
// A line is shown up to this many characters.
const SHOWN_LINE_LENGTH = 200;
// The bytes of a table's beginning read for its first row's fields: the module's block.
const FIRST_ROW_BYTES = 1 << 16;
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
const RANGE_LOW = -2147483648;
const RANGE_HIGH = 2147483647;

const $ = id => document.getElementById(id);
const BOXES = ['hours', 'minutes', 'seconds'];
const fields = BOXES.map($);
const result = $('result');
const lines = $('lines');
const encoder = new TextEncoder();

const address = new URLSearchParams(location.search);
let language = chooseLanguage();
// The rows' line numbers in the page's language. Made with the language: the first number
// formatted in a page loads the browser's data for it, which took 10 to 20 ms in Chromium, too
// long to wait for when a file's answers are shown.
let lineNumbers = null;
let zembrik = null;
let wasmModule = null;
let moduleFailed = false;
// A file chosen before the module is ready, answered once it is.
let waitingFile = null;
// The file that 結果 answers, answered again with other options; null for a paste.
let lastFile = null;
// What 結果 holds: null, or the batch of the paste or of the file, with what saving it gives.
let batch = null;

// A language tag as browsers take it: its primary subtag, in any case.
function languageOf(tag) {
    const primary = String(tag ?? '').trim().toLowerCase().split(/[-_]/)[0];
    return primary === 'ja' || primary === 'en' ? primary : null;
}

function chooseLanguage() {
    const asked = languageOf(address.get('lang'));
    if (asked)
        return asked;
    const preferred = navigator.languages && navigator.languages.length > 0 ? navigator.languages[0] : navigator.language;
    return !preferred || languageOf(preferred) === 'ja' ? 'ja' : 'en';
}

function t(key, ...values) {
    const text = TEXTS[language][key];
    return typeof text === 'function' ? text(...values) : text;
}

// The boxes and the language in the address, so that a link shares a calculation; each change
// replaces the entry, so the history is not filled by typing.
function keepAddress() {
    BOXES.forEach((name, k) => address.set(name[0], fields[k].value));
    history.replaceState(null, '', `${location.pathname}?${address}`);
}

function showLanguage() {
    document.documentElement.lang = language;
    lineNumbers = new Intl.NumberFormat(language);
    for (const element of document.querySelectorAll('[data-text]'))
        element.textContent = t(element.dataset.text);
    for (const element of document.querySelectorAll('[data-placeholder]'))
        element.placeholder = t(element.dataset.placeholder);
    for (const element of document.querySelectorAll('[data-label]'))
        element.setAttribute('aria-label', t(element.dataset.label));
    $('language').lang = language === 'ja' ? 'en' : 'ja';
    offerFields(firstRow);
    showModuleState();
    calculate();
    showWayBack();
    showBatch();
    showFileState();
}

function showModuleState() {
    const state = $('module-state');
    if (moduleFailed) {
        state.replaceChildren(...Object.entries(MODULE_FAILED).map(([lang, text]) => {
            const line = document.createElement('p');
            line.lang = lang;
            line.textContent = text;
            return line;
        }));
        state.hidden = false;
    } else {
        state.hidden = zembrik !== null;
    }
}

// A short message in a live region, gone after a while.
function flash(element, text) {
    element.textContent = text;
    clearTimeout(element.flashTimer);
    element.flashTimer = setTimeout(() => { element.textContent = ''; }, 4000);
}

// ---------------------------------------------------------------------------------------------
// The calculator and its working.

const FULL_WIDTH_DIGIT = /[\uFF10-\uFF19]/;
// A colon form typed into one box: what a batch line of one field holds.
const COLON_FORM = /^\s*[+-]?[0-9.]*:[0-9.]*:[0-9.]*\s*$/;

function shortened(text) {
    return text.length > 40 ? `${text.slice(0, 40)}…` : text;
}

// Why the rule does not read a box's text whole, in a sentence or two; '' where it does.
function boxNote(k, text, step, whole) {
    const notes = [];
    const taken = step.read.trim() || '0';
    const rest = text.slice(step.read.length).trim();
    if (FULL_WIDTH_DIGIT.test(text))
        notes.push(t('noteFullWidth', taken, text.normalize('NFKC').trim()));
    else if (/^,[0-9]/.test(rest) && step.read.trim() !== '')
        notes.push(t('noteComma', taken, text.trim().replace(',', '.')));
    else if (COLON_FORM.test(text))
        notes.push(t('noteColon', taken));
    else if (rest !== '' && step.read.trim() === '')
        notes.push(t('noteNoNumber', shortened(rest)));
    else if (rest !== '')
        notes.push(t('noteTrailing', taken, shortened(rest)));
    const number = Number(step.number);
    if (k < 2 && whole !== null && Number.isFinite(number) && number !== whole && !COLON_FORM.test(text))
        notes.push(t('noteFraction', whole));
    if (encoder.encode(text).length > zembrik.boxTextLimit)
        notes.push(t('noteLong', zembrik.boxTextLimit));
    return notes.join(' ');
}

function showNotes(texts, steps) {
    const wholes = [steps.wholeHours, steps.wholeMinutes, null];
    BOXES.forEach((name, k) => {
        const note = $(`${name}-note`);
        const text = boxNote(k, texts[k], steps[name], wholes[k]);
        note.textContent = text;
        note.hidden = text === '';
        if (text === '')
            fields[k].removeAttribute('aria-describedby');
        else
            fields[k].setAttribute('aria-describedby', note.id);
    });
}

// The number that a read text holds, exactly, as n / 10^k: null for the infinities and NaN, and
// for exponents far beyond every total, where exact arithmetic would only cost time.
function decimalOf(read) {
    const parts = /^\s*([+-]?)([0-9]*)(?:\.([0-9]*))?(?:[eE]([+-]?[0-9]*))?$/.exec(read);
    if (!parts)
        return null;
    const decimals = parts[3] ?? '';
    const digits = `${parts[2]}${decimals}`.replace(/^0+/, '');
    if (digits === '')
        return { n: 0n, k: 0 };
    const k = decimals.length - (parseInt(parts[4], 10) || 0);
    if (Math.abs(k) > 400)
        return null;
    const n = BigInt(digits) * (parts[1] === '-' ? -1n : 1n);
    return k < 0 ? { n: n * 10n ** BigInt(-k), k: 0 } : { n, k };
}

// hours × 3,600,000 + minutes × 60,000 + seconds × 1000 ms in exact decimal arithmetic,
// truncated toward zero; with whole, the hours and minutes truncated first, as the window does.
function decimalTotal(values, whole) {
    const k = Math.max(...values.map(value => value.k));
    const scale = value => value.n * 10n ** BigInt(k - value.k);
    const unit = 10n ** BigInt(k);
    const [hours, minutes, seconds] = values.map(scale);
    const units = value => whole ? value / unit * unit : value;
    return (units(hours) * 3600000n + units(minutes) * 60000n + seconds * 1000n) / unit;
}

// A double's digits up to its 20th significant one.
function firstDigits(exact) {
    let significant = 0;
    let end = 0;
    for (; end < exact.length && significant < 20; ++end) {
        if (exact[end] >= '1' || (exact[end] === '0' && significant > 0))
            ++significant;
    }
    return end < exact.length ? `${exact.slice(0, end)}…` : exact;
}

// One sentence where the window's total differs from exact decimal arithmetic on the texts read.
function difference(steps) {
    if (steps.total === null)
        return '';
    const values = BOXES.map(name => decimalOf(steps[name].read));
    if (values.includes(null))
        return '';
    const total = BigInt(steps.total);
    const exact = decimalTotal(values, false);
    const whole = decimalTotal(values, true);
    const sentences = [];
    if (whole !== exact)
        sentences.push(t('diffDropped', whole, exact));
    if (total !== whole) {
        const seconds = decimalOf(steps.seconds.read);
        const held = decimalOf(steps.seconds.number);
        const exactInBinary = held.n * 10n ** BigInt(seconds.k) === seconds.n * 10n ** BigInt(held.k);
        sentences.push(exactInBinary ? t('diffSum', total, whole)
            : t('diffBinary', steps.seconds.read.trim(), firstDigits(steps.seconds.number), total, whole));
    }
    return sentences.join(' ');
}

function showSteps(steps) {
    const rows = [
        [t('stepRead', t('hours')), steps.hours.number],
        [t('stepWhole', t('hours')), steps.wholeHours],
        [t('stepRead', t('minutes')), steps.minutes.number],
        [t('stepWhole', t('minutes')), steps.wholeMinutes],
        [t('stepRead', t('seconds')), steps.seconds.number],
        [t('stepProduct'), steps.product],
        [t('stepSum'), steps.sum],
        [t('stepTotal'), steps.total],
    ];
    $('steps-rows').replaceChildren(...rows.map(([name, value]) => {
        const row = document.createElement('tr');
        const head = document.createElement('th');
        head.scope = 'row';
        head.textContent = name;
        const cell = document.createElement('td');
        cell.textContent = value === null ? t('outOfRange') : String(value);
        row.append(head, cell);
        return row;
    }));
}

// The line as the window shows it; in English the same total with the words in English.
function calculate() {
    if (!zembrik)
        return;
    const texts = fields.map(field => field.value);
    const steps = zembrik.explain(...texts);
    const total = steps.total;
    if (language === 'ja')
        result.textContent = zembrik.resultText(...texts);
    else
        result.textContent = total === null ? t('resultOutOfRange') : t('result', total);
    $('copy').disabled = total === null;
    $('copy').dataset.value = total === null ? '' : String(total);
    showNotes(texts, steps);
    const said = difference(steps);
    $('difference').textContent = said;
    $('difference').hidden = said === '';
    showSteps(steps);
}

async function copyText(text) {
    try {
        await navigator.clipboard.writeText(text);
        return true;
    } catch {
        // Without the asynchronous clipboard (an older browser, a denied permission, a page
        // from disk), the selection is copied as a person would.
        const area = document.createElement('textarea');
        area.value = text;
        document.body.append(area);
        area.select();
        const done = document.execCommand('copy');
        area.remove();
        return done;
    }
}

// ---------------------------------------------------------------------------------------------
// The way back: box texts for a number of milliseconds.

let wayBackTexts = null;

function showWayBack() {
    const text = $('milliseconds').value.trim();
    const note = $('ms-note');
    wayBackTexts = null;
    $('way-back').hidden = true;
    $('use-texts').disabled = true;
    note.hidden = true;
    if (text === '' || !zembrik)
        return;
    const total = /^[+-]?[0-9]+$/.test(text) ? Number(text) : NaN;
    if (!(total >= RANGE_LOW && total <= RANGE_HIGH)) {
        note.textContent = t('msInvalid');
        note.hidden = false;
        return;
    }
    const texts = zembrik.textsFor(total);
    wayBackTexts = texts;
    $('hms').textContent = texts.hms;
    const parts = BOXES.map(name => language === 'ja' ? `${t(name)}${texts[name]}` : `${t(name)} ${texts[name]}`);
    $('box-texts').textContent = parts.join(language === 'ja' ? '　' : ', ');
    // The seconds as the milliseconds read, written shortest; where they do not give the total,
    // the texts say why theirs are longer.
    const rest = Math.abs(total) % 60000;
    const plain = `${total < 0 && rest > 0 ? '-' : ''}${rest / 1000}`;
    const other = zembrik.totalOrNull(texts.hours, texts.minutes, plain);
    $('box-texts-why').textContent = plain === texts.seconds ? '' : t('boxTextsWhy', plain, other, texts.seconds);
    $('way-back').hidden = false;
    $('use-texts').disabled = false;
}

// ---------------------------------------------------------------------------------------------
// Many durations: the rows, the counts, the reasons.

// The reason of a failed line in the page's language: from its message ("2 fields, expected 3";
// a table's row names its field, by the header's name or by number: "field "s": missing (2
// fields)", "field 3: 1 colon, expected 2", "field 3: a quote that never closes"), or none for a
// line out of range; a line of one field with colons says how many.
function reasonOf(message, text) {
    if (message === undefined)
        return t('reasonRange');
    // The greedy name ends at the last '": ', which no fault's words hold.
    const [, name, number, fault] = /^field (?:"(.*)"|([0-9]+)): (.*)$/s.exec(message) ?? [];
    if (fault) {
        const field = name === undefined ? t('optFieldN', Number(number)) : t('fieldNamed', shortened(name));
        const count = Number(/[0-9]+/.exec(fault)?.[0]);
        return fault.startsWith('missing') ? t('reasonMissing', field, count) :
            fault.includes('colon') ? t('reasonInField', field, t('reasonColons', count)) : t('reasonQuote', field);
    }
    const fields = Number(/^([0-9]+) field/.exec(message)?.[1]);
    const colons = text === null || fields !== 1 ? 0 : text.split(':').length - 1;
    return colons > 0 ? t('reasonColons', colons) : t('reasonFields', fields);
}

// "line 4: 2 fields, expected 3" as [4, "2 fields, expected 3"]; a table's
// "line 4, field "s": missing (2 fields)" as [4, "field "s": missing (2 fields)"]; a line out of
// range, "line 5", as [5, undefined].
function messageLine(message) {
    const parts = /line ([0-9]+)(?:(?:: |, )(.*))?$/s.exec(message);
    return [Number(parts[1]), parts[2]];
}

// The first n lines of a text, each without its line end, shortened for showing.
function firstLines(text, n) {
    const found = [];
    let at = 0;
    while (found.length < n && at < text.length) {
        let end = text.indexOf('\n', at);
        if (end < 0)
            end = text.length;
        const line = text.slice(at, Math.min(end, at + SHOWN_LINE_LENGTH + 1)).replace(/\r$/, '');
        found.push(line.length > SHOWN_LINE_LENGTH ? `${line.slice(0, SHOWN_LINE_LENGTH)}…` : line);
        at = end + 1;
    }
    return found;
}

// A row of the answers: the line's number, the line as typed, its answer and why it failed; and
// a group of ROW_GROUP rows, a container that holds no meaning of its own.
const ROW_GROUP = 25;
const GROUP = document.createElement('div');
GROUP.setAttribute('role', 'none');
const ROW = document.createElement('div');
ROW.setAttribute('role', 'row');
ROW.append(...Array.from({ length: 4 }, () => {
    const cell = document.createElement('span');
    cell.setAttribute('role', 'cell');
    return cell;
}));

function showBatch() {
    const body = $('rows-body');
    const ready = batch !== null && batch.lines > 0;
    $('copy-answers').disabled = !ready;
    $('save-answers').disabled = !ready;
    $('counts').textContent = ready ? t('counts', batch.lines, batch.invalid, batch.outOfRange) : '';
    $('shown-first').hidden = !ready || batch.lines <= batch.rows.length;
    if (!ready) {
        body.replaceChildren();
        $('reasons').hidden = true;
        return;
    }
    // Each row a copy of one made once, its cells' texts set as text: no markup to write, escape
    // and parse. The rows go in groups, each of which the browser lays out only once it comes
    // into view (page.css).
    const rows = document.createDocumentFragment();
    let group = null;
    batch.rows.forEach(({ line, text, answer }, i) => {
        if (i % ROW_GROUP === 0)
            group = rows.appendChild(GROUP.cloneNode());
        const failed = answer === 'invalid' || answer === 'out-of-range';
        const row = ROW.cloneNode(true);
        if (failed)
            row.className = 'failed';
        const number = row.firstChild;
        const typed = number.nextSibling;
        const given = typed.nextSibling;
        number.textContent = lineNumbers.format(line);
        typed.textContent = text;
        given.textContent = answer;
        if (failed)
            given.nextSibling.textContent = reasonOf(batch.messages.get(line), text);
        group.append(row);
    });
    body.replaceChildren(rows);
    const later = batch.laterReasons;
    $('reasons').hidden = later.length === 0;
    $('reasons-list').replaceChildren(...later.map(([line, message]) => {
        const item = document.createElement('li');
        item.textContent = t('reasonLine', line, reasonOf(message, null));
        return item;
    }));
    const more = batch.invalid + batch.outOfRange - batch.failedShown - later.length;
    $('more-reasons').textContent = more > 0 ? t('moreReasons', more) : '';
}

// The rows shown, each with the number of its first line, its lines as typed and its answer,
// from the first lines and answers. A table's rows span the lines that the module cut them from
// (spans, as giveRows found them), and with a column added a row's answer is the last field of
// the row written back, joined by a comma, a tab or a space.
function shownRows(texts, output, spans, append) {
    if (!spans)
        return firstLines(output, SHOWN_LINES).map((answer, i) => ({ line: i + 1, text: texts[i] ?? '', answer }));
    const rows = [];
    let line = 1;
    let end = 0;
    for (const span of spans) {
        let start = end;
        for (let k = append ? span : 1; k > 0; --k) {
            start = end;
            end = output.indexOf('\n', start) + 1 || output.length;
        }
        const last = output.slice(start, end).replace(/\r?\n$/, '');
        const answer = append ? last.slice(Math.max(last.lastIndexOf(','), last.lastIndexOf('\t'), last.lastIndexOf(' ')) + 1) : last;
        rows.push({ line, text: texts.slice(line - 1, line - 1 + span).join('\n'), answer });
        line += span;
    }
    return rows;
}

// A table's bytes given to its batch, each of its first rows.most lines on its own and answered
// before the next, so that the count of rows answered, which the batch's output reports in
// rows.answered, says where each row ends as the module cuts rows: rows.spans takes the count
// of lines of each row that ends among them. The rest is given whole; endRows ends the count.
function giveRows(lines, bytes, rows) {
    let at = 0;
    while (rows.lines < rows.most && at < bytes.length) {
        const lineFeed = bytes.indexOf(10, at);
        const end = lineFeed < 0 ? bytes.length : lineFeed + 1;
        lines.write(bytes.subarray(at, end));
        lines.flush();
        at = end;
        rows.partial = lineFeed < 0;
        if (rows.partial)
            continue;
        rows.lines += 1;
        if (rows.answered > rows.spans.length) {
            rows.spans.push(rows.lines - rows.ended);
            rows.ended = rows.lines;
        }
    }
    if (at < bytes.length) {
        rows.whole = false;
        lines.write(bytes.subarray(at));
    }
}

// The batch has ended: a last row without a line end, given line by line, is one more.
function endRows(rows) {
    if (rows.whole && rows.answered > rows.spans.length)
        rows.spans.push(rows.lines + rows.partial - rows.ended);
    return rows.spans;
}

function rowCount(most) {
    return { most, lines: 0, answered: 0, spans: [], ended: 0, partial: false, whole: true };
}

// The failed lines beyond the rows shown, by the lines where they start (a row shown is known by
// its first line), in their order, the first SHOWN_REASONS.
function laterReasons(reasons, rows) {
    const shown = new Set(rows.map(({ line }) => line));
    return reasons.filter(([line]) => !shown.has(line)).sort((a, b) => a[0] - b[0]).slice(0, SHOWN_REASONS);
}

// The choices of the duration's fields: hours, minutes and seconds, or the one H:M:S field.
const FIELD_CHOICES = ['opt-hours', 'opt-minutes', 'opt-seconds', 'opt-clock'].map($);
// The fields of the first row of what 結果 answers, as the module reads them.
let firstRow = [];

// A header's name chosen by itself where --fields can carry it to the field: not digits, which
// would be a number, nor with a comma, which would part the list, nor bytes that are no UTF-8,
// nor a name that an earlier field has, which would be that field's.
function byName(names, k) {
    const name = names[k];
    return name !== '' && !/^[0-9]+$|[,\uFFFD]/.test(name) && names.indexOf(name) === k;
}

// The first row's fields as choices: by the header's names where it has one, else by number.
// Each choice keeps its field where it still can, or its place.
function offerFields(fields) {
    firstRow = fields;
    const header = $('opt-header').checked;
    const options = fields.map((name, k) => new Option(header && name !== '' ? t('optFieldNamed', k + 1, shortened(name)) : t('optFieldN', k + 1),
        header && byName(fields, k) ? name : String(k + 1)));
    FIELD_CHOICES.forEach((choice, i) => {
        const { value, selectedIndex } = choice;
        choice.replaceChildren(...options.map(option => option.cloneNode(true)));
        choice.value = value;
        if (choice.selectedIndex < 0)
            choice.selectedIndex = Math.min(selectedIndex < 0 ? i % 3 : selectedIndex, options.length - 1);
    });
    for (const box of document.querySelectorAll('[data-form]'))
        box.hidden = box.dataset.form !== $('opt-form').value;
}

// The batch's options, as zembrik-cli's --header, --fields=LIST and --append: a table, or each
// line as it is where no fields are chosen.
function tableOptions() {
    const form = $('opt-form').value;
    const fields = FIELD_CHOICES.slice(form === '1' ? 3 : 0, form === '3' ? 3 : form === '1' ? 4 : 0).map(choice => choice.value);
    return { header: $('opt-header').checked, append: $('opt-append').checked, ...(fields.length > 0 && !fields.includes('') ? { fields } : {}) };
}

function isTable({ header, append, fields }) {
    return header || append || fields !== undefined;
}

// A pasted text: answered on the main thread, at most once a frame while the person types.
function answerPasted() {
    if (!zembrik)
        return;
    const text = lines.value;
    offerFields(zembrik.firstRowFields(text.slice(0, FIRST_ROW_BYTES)));
    if (text === '') {
        batch = null;
        showBatch();
        return;
    }
    const options = tableOptions();
    const { output, status, lines: lineCount, invalid, outOfRange, messages } = zembrik.convertLinesAs('zembrik', text, options);
    if (status === 2) {
        // Options that are wrong, or a header without a name of them: what zembrik-cli says.
        batch = null;
        showBatch();
        $('counts').textContent = messages[0];
        return;
    }
    const messageLines = new Map(messages.map(message => messageLine(message)));
    const rows = shownRows(firstLines(text, SHOWN_LINES), output, isTable(options) ? pastedRows(text, options) : null, options.append);
    batch = {
        lines: lineCount, invalid, outOfRange, rows, messages: messageLines,
        failedShown: rows.filter(({ answer }) => answer === 'invalid' || answer === 'out-of-range').length,
        laterReasons: laterReasons([...messageLines], rows),
        copy: output, shownOnly: false, save: () => new Blob([output], { type: 'text/plain' }), name: 'results.txt',
    };
    showBatch();
}

// The spans of a pasted table's first rows, from a batch of its first lines of its own.
function pastedRows(text, options) {
    let cut = 0;
    for (let k = 0; k < SHOWN_LINES && cut < text.length; ++k) {
        const lineFeed = text.indexOf('\n', cut);
        cut = lineFeed < 0 ? text.length : lineFeed + 1;
    }
    const rows = rowCount(SHOWN_LINES);
    const lines = zembrik.startTable(options, (bytes, answered) => { rows.answered = answered; }, () => {}).lines;
    giveRows(lines, encoder.encode(text.slice(0, cut)), rows);
    lines.end();
    rows.whole &&= cut === text.length;
    return endRows(rows);
}

let pasteFrame = 0;

function askToAnswerPasted() {
    if (pasteFrame === 0)
        pasteFrame = requestAnimationFrame(() => {
            pasteFrame = 0;
            answerPasted();
        });
}

function save() {
    const url = URL.createObjectURL(batch.save());
    const link = document.createElement('a');
    link.href = url;
    link.download = batch.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    flash($('batch-state'), t('saveStarted'));
}

// ---------------------------------------------------------------------------------------------
// A chosen file, answered in Workers.

// The Worker's own code, given to it as source: it reads its piece of the file slice by slice,
// answers each slice in the module and keeps only the answers, gathered into one Blob, with its
// first lines and answers and the first reasons of its failed lines.
function fileWorker() {
    // Past its range a piece reads on only to finish the line it is in, nearly always a short
    // one: from a small read, doubled for a line that goes on.
    const TAIL = 1 << 12;
    const LINE_FEED = 10;
    const QUOTE = 34;
    // What a table's piece keeps of its range between its counts and its answers.
    const HELD = 1 << 24;
    let ready = null;
    // Where a table's piece stands at the start of its range, once the pieces before it have
    // counted their quotes and line feeds.
    let stateGiven = null;
    // A message the Worker cannot take is a failed file, as a failed read is.
    self.onmessageerror = () => self.postMessage({ failed: true });
    self.onmessage = async ({ data }) => {
        if (data.module) {
            ready = WebAssembly.instantiate(data.module, {}).then(instance => {
                const core = bindZembrik(instance.exports);
                core.sayOutOfRange();
                return core;
            });
            return;
        }
        if (data.state) {
            stateGiven(data.state);
            return;
        }
        const state = new Promise(resolve => { stateGiven = resolve; });
        const core = await ready;
        const { file, from, to, shownLines, shownReasons, slice, options, table } = data;
        const parts = [];
        let shown = '';
        let shownCount = 0;
        const texts = [];
        let openText = '';
        // The messages of the first failed lines, each naming where its row starts: enough for
        // the rows and the reasons beyond them.
        const messages = [];
        const ascii = new TextDecoder('latin1');
        const utf8 = new TextDecoder();
        // A table's first rows, as the module cuts them.
        const rows = rowCount(shownLines);
        // A table's piece after the first answers the table's first row again for its separator
        // and fields, and lets its answers go; its rows are counted from the first row on.
        let skipping = false;
        let rowsBefore = 0;
        const answer = (view, answeredLines) => {
            if (skipping)
                return;
            rows.answered = answeredLines - rowsBefore;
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
        };
        const say = message => {
            if (!skipping && messages.length < shownReasons)
                messages.push(message);
        };
        const batch = options ? core.startTable(options, answer, say).lines : core.startLines(answer, say, from > 0);
        if (!batch) {
            self.postMessage({ failed: true });
            return;
        }
        // The first lines as typed, for the rows beside their answers.
        const keepTexts = bytes => {
            let at = 0;
            while (texts.length < shownLines && at < bytes.length) {
                let end = bytes.indexOf(LINE_FEED, at);
                const last = end < 0;
                if (last)
                    end = bytes.length;
                if (openText.length <= 400)
                    openText += utf8.decode(bytes.subarray(at, Math.min(end, at + 400)));
                if (last)
                    return;
                texts.push(openText);
                openText = '';
                at = end + 1;
            }
        };
        let answered = 0;
        const give = bytes => {
            if (texts.length < shownLines)
                keepTexts(bytes);
            if (options)
                giveRows(batch, bytes, rows);
            else
                batch.write(bytes);
            batch.flush();
            answered += bytes.length;
        };
        let tail = TAIL;
        // The slices of a table's range that it read for its counts, kept up to HELD bytes to be
        // answered without a second read.
        const held = [];
        // Bytes from at, up to the end of the range, or past it a short read.
        const read = at => {
            const kept = at < to && held.find(({ from, bytes }) => at >= from && at < from + bytes.length);
            if (kept)
                return Promise.resolve(kept.bytes.subarray(at - kept.from));
            let length = Math.min(slice, to - at);
            if (at >= to) {
                length = tail;
                tail = Math.min(2 * tail, slice);
            }
            const bytes = file.slice(at, at + length).arrayBuffer().then(buffer => new Uint8Array(buffer));
            // A read given up with its Worker, or failing before it is awaited, is no
            // rejection left unhandled: the await below still sees it.
            bytes.catch(() => {});
            return bytes;
        };
        // The bytes from at to end, slice by slice, each read while the one before is looked at;
        // look(bytes, at) returns false to stop.
        const readRange = async (at, end, look) => {
            for (let next = at < end ? read(at) : null; next;) {
                const bytes = await next;
                if (bytes.length === 0)
                    throw new Error('the file ended early');
                const from = at;
                at += bytes.length;
                next = at < end ? read(at) : null;
                if (!look(bytes, from))
                    return;
            }
        };
        // The piece holds the lines whose first byte lies in [from, to), a line beginning at 0 or
        // after a line feed: it begins after the first line feed at or after from - 1 and ends
        // after the first at or after to - 1. A line longer than the range leaves it no line.
        const answerLines = async () => {
            let at = from === 0 ? 0 : from - 1;
            let begun = from === 0;
            let next = at < file.size && (begun || at < to) ? read(at) : null;
            while (next) {
                const bytes = await next;
                // A file cut short while it is read gives nothing where bytes were: it ends here.
                if (bytes.length === 0)
                    throw new Error('the file ended early');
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
                    give(bytes.subarray(begin, end));
                    self.postMessage({ answered, shown, shownCount });
                }
            }
            return {};
        };
        // A table's piece holds the rows that begin in [from, to), the last running on to its
        // end. The first piece begins at the file's start; another finds its first row after the
        // first line feed from from - 1 on that no quote holds open, as the quotes from the
        // second row to from - 1, which the pieces before count, leave it. A quote that begins no
        // field (5" screen) is kept as a byte, and one may never close: the page checks each
        // start against where the piece before really ended, and where they differ has the piece
        // answered again from there (table.checked).
        const findStart = async () => {
            // The pieces count the quotes and line feeds from the byte before their range (the
            // first: from its second row) to the byte before the next range, and keep what they
            // read; the last, whose counts no piece takes, reads its range meanwhile.
            const countFrom = from === 0 ? table.rowFrom : from - 1;
            let quotes = 0;
            let lineFeeds = 0;
            let kept = 0;
            await readRange(from === 0 ? 0 : from - 1, to, (bytes, at) => {
                if (kept + bytes.length <= HELD) {
                    held.push({ from: at, bytes });
                    kept += bytes.length;
                }
                let i = Math.max(0, countFrom - at);
                const end = Math.min(bytes.length, to - 1 - at);
                for (; i < end && (bytes.byteOffset + i) % 4 !== 0; ++i) {
                    quotes += bytes[i] === QUOTE;
                    lineFeeds += bytes[i] === LINE_FEED;
                }
                // Then four bytes at a time: the top bit of each byte that equals the one
                // looked for, as a byte of zeros leaves it, summed by a multiplication (in
                // Chromium, twice as fast as a test of each byte).
                const words = new Uint32Array(bytes.buffer, bytes.byteOffset + i, Math.max(0, end - i) >> 2);
                for (const word of words) {
                    const quote = word ^ 0x22222222;
                    const lineFeed = word ^ 0x0A0A0A0A;
                    quotes += Math.imul(~(((quote & 0x7F7F7F7F) + 0x7F7F7F7F) | quote | 0x7F7F7F7F) >>> 7, 0x01010101) >>> 24;
                    lineFeeds += Math.imul(~(((lineFeed & 0x7F7F7F7F) + 0x7F7F7F7F) | lineFeed | 0x7F7F7F7F) >>> 7, 0x01010101) >>> 24;
                }
                for (i += 4 * words.length; i < end; ++i) {
                    quotes += bytes[i] === QUOTE;
                    lineFeeds += bytes[i] === LINE_FEED;
                }
                return true;
            });
            self.postMessage({ counted: { odd: quotes % 2 === 1, lineFeeds } });
            if (from === 0)
                return { at: 0, lines: 0 };
            let { quoted, lines } = await state;
            quoted &&= table.quotes;
            let found = to;
            await readRange(from - 1, to, (bytes, at) => {
                for (let i = 0; i < bytes.length; ++i) {
                    const c = bytes[i];
                    if (c === QUOTE)
                        quoted = quoted !== table.quotes;
                    else if (c === LINE_FEED && (++lines, !quoted)) {
                        found = at + i + 1;
                        return false;
                    }
                }
                return true;
            });
            return { at: found, lines };
        };
        const answerTable = async () => {
            const start = table?.checked ?? (table ? await findStart() : { at: 0, lines: 0 });
            if (from > 0) {
                skipping = true;
                batch.write(new Uint8Array(await file.slice(0, table.rowFrom).arrayBuffer()));
                batch.flush();
                skipping = false;
                batch.afterRow(start.lines);
                rowsBefore = 1;
            }
            let end = Math.max(start.at, Math.min(to, file.size));
            let endLines = start.lines;
            await readRange(start.at, end, bytes => {
                give(bytes);
                self.postMessage({ answered, shown, shownCount });
                return true;
            });
            if (start.at < end && end < file.size && (endLines = batch.rowEnd) < 0) {
                // The last row runs on past the range: its bytes are given line by line until a
                // line end ends it.
                await readRange(end, file.size, bytes => {
                    for (let at = 0; at < bytes.length;) {
                        const lineFeed = bytes.indexOf(LINE_FEED, at);
                        const lineEnd = lineFeed < 0 ? bytes.length : lineFeed + 1;
                        give(bytes.subarray(at, lineEnd));
                        end += lineEnd - at;
                        at = lineEnd;
                        if (lineFeed >= 0 && (endLines = batch.rowEnd) >= 0)
                            return false;
                    }
                    return true;
                });
            }
            return { start: start.at, end, endLines };
        };
        let edges;
        try {
            edges = await (options ? answerTable() : answerLines());
        } catch {
            // A file that went away, was cut short or cannot be read: a rejected read is no
            // error event.
            self.postMessage({ failed: true });
            return;
        }
        if (openText !== '' && texts.length < shownLines)
            texts.push(openText);
        const { lines: lineCount, invalid, outOfRange } = batch.end();
        const spans = options ? endRows(rows) : null;
        self.postMessage({ done: true, answered, shown, shownCount, texts, spans, whole: rows.whole, messages, lineCount: lineCount - rowsBefore, invalid, outOfRange,
            blob: new Blob(parts, { type: 'text/plain' }), ...edges });
    };
}

// Workers wait, their module ready, for the first file, so that choosing one costs no start-up;
// a pool that is busy with an earlier file is given up for a new one.
let pool = [];
// The file being answered, one token each time, null while the pool waits: a message that a
// Worker sent before it was given up, still on its way, changes nothing.
let currentJob = null;

function startPool() {
    const source = `'use strict';\n${[bindZembrik, giveRows, endRows, rowCount].join('\n')}\n(${fileWorker.toString()})();\n`;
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

// The first answers in the file's order: a piece's lines follow all of the earlier pieces'
// lines, so a piece still being answered ends what can be shown.
function firstAnswers(pieces) {
    let text = '';
    let count = 0;
    for (const piece of pieces) {
        const taken = Math.min(piece.shownCount, SHOWN_LINES - count);
        text += taken === piece.shownCount ? piece.shown : firstLines(piece.shown, taken).map(line => `${line}\n`).join('');
        count += taken;
        if (count === SHOWN_LINES || !piece.done)
            break;
    }
    return text;
}

// What the file line says, in the language of the moment: the hint, or how a file went.
let fileState = () => t('dropHint');

function showFileState(state) {
    if (state)
        fileState = state;
    $('file-state').textContent = fileState();
}

// The file is cut into ranges of at least PIECE_LEAST bytes, one a Worker; each Worker answers
// the lines that begin in its range, and the answers, counts and bytes of the pieces add up to
// those of the whole.
function answerFile(file) {
    if (!file)
        return;
    if (!zembrik) {
        waitingFile = file;
        showFileState(() => t('waiting', file.name));
        return;
    }
    if (currentJob)
        givePoolUp();
    const job = {};
    currentJob = job;
    const progress = $('progress');
    showFileState(() => t('reading', file.name));
    progress.hidden = false;
    progress.value = 0;
    lastFile = file;
    batch = null;
    showBatch();
    // The first row's fields are offered. A table is answered once its first row is read, with
    // the fields chosen among them, and cut where that row ends; lines at once, as the lists do
    // not enter their options.
    const table = $('opt-form').value !== '' || isTable(tableOptions());
    file.slice(0, FIRST_ROW_BYTES).arrayBuffer().then(bytes => {
        if (lastFile !== file)
            return;
        offerFields(zembrik.firstRowFields(bytes));
        if (table && currentJob === job)
            answerRanges(file, job, new Uint8Array(bytes));
    }, () => {
        if (table && currentJob === job)
            fileFailed(file);
    });
    if (!table)
        answerRanges(file, job, null);
}

// Where a table's first row ends among its first bytes, as the module cuts it: its length, its
// lines, and whether its quotes may hold line ends; null where it does not end there, or where
// its header lacks a name of the fields, which one piece says.
function firstRowOf(options, bytes) {
    let answered = 0;
    const { lines } = zembrik.startTable(options, (view, count) => { answered = count; }, () => {});
    let length = 0;
    while (lines && answered === 0 && !lines.stopped) {
        const lineFeed = bytes.indexOf(10, length);
        if (lineFeed < 0)
            return null;
        lines.write(bytes.subarray(length, lineFeed + 1));
        lines.flush();
        length = lineFeed + 1;
    }
    return lines && !lines.stopped ? { length, lines: lines.rowEnd, quotes: lines.rowsQuoted } : null;
}

function fileFailed(file) {
    givePoolUp();
    $('progress').hidden = true;
    showFileState(() => t('fileFailed', file.name));
}

// A table's pieces (firstBytes: its first bytes) are answered as lines' are, each from the first
// row that begins in its range, found by the quotes before it; each start is checked against where
// the piece before really ended, and a piece that began elsewhere is answered again from there.
// A table whose first row does not end among its first bytes is answered by one Worker.
function answerRanges(file, job, firstBytes) {
    const progress = $('progress');
    const name = `${file.name.replace(/\.[^.]*$/, '')}-ms.txt`;
    const options = tableOptions();
    const table = isTable(options);
    const head = table ? firstRowOf(options, firstBytes) : null;
    const count = table && !head ? 1 : Math.max(1, Math.min(pool.length, Math.floor(file.size / PIECE_LEAST)));
    const cut = k => Math.floor(k * file.size / count);
    const pieces = Array.from({ length: count }, () => ({ answered: 0, shown: '', shownCount: 0, done: null }));
    // The pieces whose counts of quotes and line feeds are in, and where the next starts; the
    // pieces whose starts are right.
    const counted = [];
    let stated = 1;
    let quoted = false;
    let lines = head?.lines;
    let checked = 0;
    const rangeOf = k => ({
        file, from: cut(k), to: cut(k + 1), shownLines: SHOWN_LINES, shownReasons: SHOWN_LINES + SHOWN_REASONS, slice: SLICE,
        options: table ? options : null,
        table: table && count > 1 ? { rowFrom: head.length, quotes: head.quotes } : null,
    });
    const failed = () => fileFailed(file);
    const finish = () => {
        currentJob = null;
        progress.hidden = true;
        const sum = key => pieces.reduce((total, piece) => total + piece.done[key], 0);
        const lineCount = sum('lineCount');
        const blob = new Blob(pieces.map(piece => piece.done.blob), { type: 'text/plain' });
        const shown = firstAnswers(pieces);
        const texts = pieces.flatMap(piece => piece.done.texts).slice(0, SHOWN_LINES).map(text => firstLines(text, 1)[0] ?? '');
        // A table's rows shown: those of each piece whose first lines were all given line by
        // line, and the first rows of the piece after.
        const spans = [];
        for (let k = 0; table && (k === 0 || pieces[k - 1].done.whole) && k < count; ++k)
            spans.push(...pieces[k].done.spans);
        const rows = shownRows(texts, shown, table ? spans : null, options.append);
        // The reasons by their lines in the whole file: each piece's lines follow the earlier
        // pieces' lines, and a table's pieces number their rows so already.
        let before = 0;
        const reasons = pieces.flatMap(({ done }) => {
            const lines = done.messages.map(message => {
                const [line, reason] = messageLine(message);
                return [line + before, reason];
            });
            before += table ? 0 : done.lineCount;
            return lines;
        });
        batch = {
            lines: lineCount, invalid: sum('invalid'), outOfRange: sum('outOfRange'), rows,
            messages: new Map(reasons), failedShown: rows.filter(({ answer }) => answer === 'invalid' || answer === 'out-of-range').length,
            laterReasons: laterReasons(reasons, rows),
            copy: shown, shownOnly: lineCount > SHOWN_LINES, save: () => blob, name,
        };
        showBatch();
        showFileState(() => t('done', file.name, lineCount));
        // The page's state on its body, for whatever drives the page from outside (a test, a
        // script of the user's): a file has been answered, in so many pieces.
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
            if (data.counted) {
                // Each piece's start is where the quotes and line feeds before it leave it.
                counted[k] = data.counted;
                for (; stated < count && counted[stated - 1]; ++stated) {
                    quoted = quoted !== counted[stated - 1].odd;
                    lines += counted[stated - 1].lineFeeds;
                    pool[stated].postMessage({ state: { quoted, lines } });
                }
                return;
            }
            Object.assign(piece, { answered: data.answered, shown: data.shown, shownCount: data.shownCount });
            if (data.done)
                piece.done = data;
            progress.value = pieces.reduce((total, { answered }) => total + answered, 0) / Math.max(file.size, 1);
            for (; checked < count && pieces[checked].done; ++checked) {
                const before = pieces[checked - 1]?.done;
                if (table && before && pieces[checked].done.start !== before.end) {
                    const range = rangeOf(checked);
                    range.table.checked = { at: before.end, lines: before.endLines };
                    pieces[checked].done = null;
                    pool[checked].postMessage(range);
                    break;
                }
            }
            if (checked === count)
                finish();
        };
        const failedHere = () => {
            if (currentJob === job)
                failed();
        };
        worker.onerror = failedHere;
        worker.onmessageerror = failedHere;
        worker.postMessage(rangeOf(k));
    });
}

// ---------------------------------------------------------------------------------------------
// The controls.

// Focus in a box selects its text, so that typing replaces it; the click that gave the focus
// must not put a caret into the selection again.
for (const field of [...fields, $('milliseconds')]) {
    let selecting = false;
    field.addEventListener('focus', () => {
        field.select();
        selecting = true;
    });
    field.addEventListener('mouseup', event => {
        if (selecting)
            event.preventDefault();
        selecting = false;
    });
    field.addEventListener('keydown', () => { selecting = false; });
}
$('calculator').addEventListener('submit', event => {
    event.preventDefault();
    calculate();
});
for (const field of fields) {
    field.addEventListener('input', () => {
        calculate();
        keepAddress();
    });
}
$('copy').addEventListener('click', async () => {
    if ($('copy').dataset.value)
        flash($('copy-state'), await copyText($('copy').dataset.value) ? t('copied') : t('copyFailed'));
});
$('milliseconds').addEventListener('input', showWayBack);
$('use-texts').addEventListener('click', () => {
    BOXES.forEach((name, k) => { fields[k].value = wayBackTexts[name]; });
    calculate();
    keepAddress();
    fields[2].focus();
});
// 結果 answers what came last: a paste gives up a file still being answered, and its messages.
lines.addEventListener('input', () => {
    if (currentJob) {
        givePoolUp();
        $('progress').hidden = true;
    }
    waitingFile = null;
    lastFile = null;
    showFileState(() => t('dropHint'));
    askToAnswerPasted();
});
// Other options answer the pasted text or the file again.
for (const option of [$('opt-header'), $('opt-form'), ...FIELD_CHOICES, $('opt-append')])
    option.addEventListener('change', () => {
        offerFields(firstRow);
        if (lines.value !== '')
            askToAnswerPasted();
        else if (lastFile)
            answerFile(lastFile);
    });
$('copy-answers').addEventListener('click', async () => {
    const done = await copyText(batch.copy);
    flash($('batch-state'), !done ? t('copyFailed') : batch.shownOnly ? t('copiedFirst') : t('copied'));
});
$('save-answers').addEventListener('click', save);
// The input is emptied once its file is taken, so that choosing the same file again answers it
// again (a changed file, say).
$('file').addEventListener('change', event => {
    answerFile(event.target.files[0]);
    event.target.value = '';
});
$('language').addEventListener('click', () => {
    language = language === 'ja' ? 'en' : 'ja';
    address.set('lang', language);
    history.replaceState(null, '', `${location.pathname}?${address}`);
    showLanguage();
});
// A file dropped anywhere on the page is answered; dropped text goes where the browser puts it.
const carriesFile = event => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
document.addEventListener('dragover', event => {
    if (!carriesFile(event))
        return;
    event.preventDefault();
    document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', event => {
    document.body.classList.remove('dragging');
    if (!carriesFile(event))
        return;
    event.preventDefault();
    answerFile(event.dataTransfer.files[0]);
});
// Printed, the working shows open.
let stepsWereOpen = false;
addEventListener('beforeprint', () => {
    stepsWereOpen = $('steps').open;
    $('steps').open = true;
});
addEventListener('afterprint', () => { $('steps').open = stepsWereOpen; });

for (const [k, name] of BOXES.entries()) {
    const given = address.get(name[0]);
    if (given !== null)
        fields[k].value = given;
}
showLanguage();

// The module's bytes, unpacked: where the browser has no DecompressionStream, it is as far from
// running the module as one without WebAssembly.
function unpackedModule() {
    const unpacked = new Blob([moduleBytes(MODULE_GZIP_BASE64)]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(unpacked).arrayBuffer();
}

Promise.resolve().then(unpackedModule).then(bytes => WebAssembly.compile(bytes)).then(async module => {
    const instance = await WebAssembly.instantiate(module, {});
    wasmModule = module;
    zembrik = bindZembrik(instance.exports);
    zembrik.sayOutOfRange();
    startPool();
    $('calculate').disabled = false;
    showLanguage();
    answerPasted();
    if (waitingFile)
        answerFile(waitingFile);
    waitingFile = null;
    document.body.dataset.ready = 'true';
}, () => {
    // An old browser, or a policy that forbids WebAssembly: the page says so, in both languages,
    // and shows no number.
    moduleFailed = true;
    result.textContent = '';
    showModuleState();
    document.body.dataset.moduleFailed = 'true';
});
