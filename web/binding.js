// The JavaScript side of the module: texts into its memory, numbers and answers out of it. The
// binding function is self-contained (it names nothing outside itself), so that the page can give
// its source to a Worker as it stands; the package and the page build on what it returns.
// decodeAscii(bytes) makes a string of ASCII bytes; a host with a faster way than a latin1
// TextDecoder (Node.js's Buffer) gives its own.
function bindZembrik(core, decodeAscii) {
    const TEXT_SIZE = core.text_size();
    const TEXT_ROOM = core.text_room();
    const INPUT_ROOM = core.input_room();
    const TEXTS = core.texts();
    const INPUT = core.input();
    const OUTPUT = core.output();
    const MESSAGES = core.messages();
    const encoder = new TextEncoder();
    const ascii = new TextDecoder('latin1');
    const decodeAnswers = decodeAscii ?? (bytes => ascii.decode(bytes));
    // Made at the first result line: a Node.js built without full ICU has no decoder for code
    // page 932, and the rest of the package must not need one.
    let windowText = null;
    // The memory never grows (the module allocates nothing), so one view serves every call.
    const memory = new Uint8Array(core.memory.buffer);

    // What an error says of a value: a number or a short text as it is, anything else by its kind.
    function shown(value) {
        if (typeof value === 'string')
            return JSON.stringify(value.length > 40 ? `${value.slice(0, 40)}…` : value);
        if (typeof value === 'bigint')
            return `${value}n`;
        if (typeof value === 'symbol' || typeof value === 'number' || typeof value === 'boolean' || value == null)
            return String(value);
        const kind = typeof value === 'function' ? 'function' : Object.prototype.toString.call(value).slice(8, -1);
        return `${/^[AEIOU]/i.test(kind) ? 'an' : 'a'} ${kind}`;
    }

    // A text's first bytes in UTF-8, for the module to cut as a box does: the first TEXT_SIZE
    // UTF-16 units, which take more bytes than a box keeps (a unit takes one at least) and no
    // more than the room (three at most), and keep a pair of surrogates across the box's end
    // whole. A typed duration is ASCII and goes in char by char. Returns the bytes given. A
    // number that is not finite is a caller's fault (a failed parseFloat) that its text, which
    // holds no number, would hide as 0.
    function putText(slot, value, name) {
        let text;
        if (typeof value === 'string')
            text = value;
        else if (typeof value === 'number' && Number.isFinite(value))
            text = String(value);
        else if (typeof value === 'number')
            throw new TypeError(`${name} must be a finite number, not ${value}`);
        else
            throw new TypeError(`${name} must be a string or a number, not ${shown(value)}`);
        const at = TEXTS + slot * TEXT_ROOM;
        const length = text.length;
        let i = 0;
        if (length <= TEXT_SIZE) {
            for (; i < length; ++i) {
                const c = text.charCodeAt(i);
                if (c >= 0x80)
                    break;
                memory[at + i] = c;
            }
        }
        if (i < length)
            i = encoder.encodeInto(text.slice(0, TEXT_SIZE), memory.subarray(at, at + TEXT_ROOM)).written;
        return i;
    }

    function totalMilliseconds(hours, minutes, seconds) {
        if (!core.total_in_range(putText(0, hours, 'hours'), putText(1, minutes, 'minutes'), putText(2, seconds, 'seconds')))
            throw new RangeError(`the total of ${shown(hours)} h, ${shown(minutes)} min and ${shown(seconds)} s is out of range`);
        return core.total_value();
    }

    // The total, or null where the window shows out of range.
    function totalOrNull(hours, minutes, seconds) {
        const inRange = core.total_in_range(putText(0, hours, 'hours'), putText(1, minutes, 'minutes'), putText(2, seconds, 'seconds'));
        return inRange ? core.total_value() : null;
    }

    function resultText(hours, minutes, seconds) {
        const length = core.result_line(putText(0, hours, 'hours'), putText(1, minutes, 'minutes'), putText(2, seconds, 'seconds'));
        const at = core.result_line_address();
        windowText ??= new TextDecoder('shift_jis');
        return windowText.decode(memory.subarray(at, at + length));
    }

    function textToNumber(text) {
        return core.text_to_number(putText(0, text, 'text'));
    }

    // What a batch line of these three texts prints, and whether it failed.
    function answerTexts(hours, minutes, seconds) {
        const length = core.answer_texts(putText(0, hours, 'hours'), putText(1, minutes, 'minutes'), putText(2, seconds, 'seconds'));
        return { answer: ascii.decode(memory.subarray(OUTPUT, OUTPUT + length)), failed: core.batch_failed() !== 0 };
    }

    // An ArrayBuffer by its internal slot, which the byteLength getter checks: one from another
    // realm (a vm context, a frame) fails instanceof.
    const byteLengthOf = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;
    function isArrayBuffer(value) {
        try {
            byteLengthOf.call(value);
            return true;
        } catch {
            return false;
        }
    }

    function asBytes(input) {
        if (typeof input === 'string')
            return encoder.encode(input);
        if (ArrayBuffer.isView(input))
            return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
        if (isArrayBuffer(input))
            return new Uint8Array(input);
        throw new TypeError(`input must be a string, an ArrayBuffer or a typed array, not ${shown(input)}`);
    }

    // A batch answered piece by piece: output(bytes) takes each run of answers (LF ends; a view
    // into the module's memory, to be copied before the call returns if it is kept),
    // message(text) each message without the program's name or line end. One batch at a time:
    // the line in progress lives in the module. afterLineEnd: the bytes go on from a line end of
    // a larger input (a piece of a file), where a byte order mark is a line's bytes.
    function startLines(output, message, afterLineEnd = false) {
        if (afterLineEnd)
            core.batch_start_after_line_end();
        else
            core.batch_start();
        function drain() {
            const outputLength = core.output_length();
            if (outputLength > 0)
                output(memory.subarray(OUTPUT, OUTPUT + outputLength));
            const messagesLength = core.messages_length();
            if (messagesLength > 0) {
                const lines = ascii.decode(memory.subarray(MESSAGES, MESSAGES + messagesLength)).split('\n');
                lines.pop();
                for (const line of lines)
                    message(line);
            }
            core.drain();
        }
        return {
            write(bytes) {
                for (let from = 0; from < bytes.length; from += INPUT_ROOM) {
                    const block = bytes.subarray(from, from + INPUT_ROOM);
                    memory.set(block, INPUT);
                    core.batch_give(block.length);
                    while (core.batch_answer_until_full() !== 0)
                        drain();
                }
            },
            // Answers what was given since the last write; written bytes are kept for the lines
            // still open.
            flush: drain,
            end() {
                core.batch_end();
                while (core.batch_answer_until_full() !== 0)
                    drain();
                drain();
                return {
                    status: core.batch_failed() ? 1 : 0,
                    lines: core.batch_lines(),
                    invalid: core.batch_invalid(),
                    outOfRange: core.batch_out_of_range(),
                };
            },
        };
    }

    // The messages that a whole batch keeps: enough to show or log, where a message for every
    // line of a large input would fill the heap; the batch's count of invalid lines tells them all.
    const MESSAGES_KEPT = 10000;

    // The whole batch at once; the messages carry the name given. Its answers are gathered in one
    // run of bytes and made a string in one go: a string for each drained piece and then a joined
    // one would make and fill every byte's memory twice. The run is the call's own, so that a
    // large call's memory goes with it.
    function convertLinesAs(name, input) {
        const bytes = asBytes(input);
        let answers = new Uint8Array(bytes.length + INPUT_ROOM);
        let length = 0;
        const messages = [];
        const lines = startLines(piece => {
            if (length + piece.length > answers.length) {
                const more = new Uint8Array(2 * answers.length + piece.length);
                more.set(answers.subarray(0, length));
                answers = more;
            }
            answers.set(piece, length);
            length += piece.length;
        }, text => {
            if (messages.length < MESSAGES_KEPT)
                messages.push(`${name}: ${text}`);
        });
        lines.write(bytes);
        const { status, lines: lineCount, invalid, outOfRange } = lines.end();
        return { output: decodeAnswers(answers.subarray(0, length)), status, messages, lines: lineCount, invalid, outOfRange };
    }

    // A value of the extended format, or a double held in it, written exactly: a binary fraction's
    // decimal expansion ends, m × 2^-k = m × 5^k / 10^k.
    function exactDecimal(flags, significand, exponent) {
        const sign = flags & 4n ? '-' : '';
        if ((flags & 3n) === 1n)
            return `${sign}Infinity`;
        if ((flags & 3n) === 2n)
            return 'NaN';
        const m = BigInt.asUintN(64, significand);
        if (exponent >= 0n)
            return sign + (m << exponent).toString();
        const places = Number(-exponent);
        const digits = (m * 5n ** -exponent).toString().padStart(places + 1, '0');
        const fraction = digits.slice(-places).replace(/0+$/, '');
        return sign + digits.slice(0, -places) + (fraction ? `.${fraction}` : '');
    }

    // Each step of the total, from the core's own computation of it.
    function explain(hours, minutes, seconds) {
        const at = core.working(putText(0, hours, 'hours'), putText(1, minutes, 'minutes'), putText(2, seconds, 'seconds'));
        const texts = [hours, minutes, seconds].map(String);
        const slots = new BigInt64Array(core.memory.buffer, at, 25);
        const value = first => exactDecimal(slots[first], slots[first + 1], slots[first + 2]);
        const optional = first => slots[first] ? Number(slots[first + 1]) : null;
        const box = k => ({ read: texts[k].slice(0, Number(slots[15 + k])), number: value(3 * k) });
        return {
            hours: box(0), minutes: box(1), seconds: box(2),
            wholeHours: optional(18), wholeMinutes: optional(20),
            product: value(9), sum: slots[24] ? value(12) : null, total: optional(22),
        };
    }

    const RANGE_LOW = -2147483648;
    const RANGE_HIGH = 2147483647;

    function readText(at) {
        const end = memory.indexOf(0, at);
        return ascii.decode(memory.subarray(at, end));
    }

    // Box texts that the window turns into exactly the given total.
    function textsFor(milliseconds) {
        if (typeof milliseconds !== 'number' || !Number.isInteger(milliseconds))
            throw new TypeError(`milliseconds must be a whole number, not ${typeof milliseconds === 'number' ? milliseconds : typeof milliseconds}`);
        if (milliseconds < RANGE_LOW || milliseconds > RANGE_HIGH)
            throw new RangeError(`milliseconds must lie from ${RANGE_LOW} to ${RANGE_HIGH}, not ${milliseconds}`);
        core.texts_for(milliseconds);
        return {
            hours: readText(TEXTS), minutes: readText(TEXTS + TEXT_ROOM), seconds: readText(TEXTS + 2 * TEXT_ROOM),
            hms: readText(core.result_line_address()),
        };
    }

    return { explain, textsFor, totalMilliseconds, totalOrNull, resultText, textToNumber, answerTexts, asBytes, startLines, convertLinesAs };
}

// The module's bytes from the base64 text that the page and the package carry it in.
function moduleBytes(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i)
        bytes[i] = text.charCodeAt(i);
    return bytes;
}
