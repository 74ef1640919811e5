// The JavaScript side of the module: texts into its memory, numbers and answers out of it. The
// binding function is self-contained (it names nothing outside itself), so that the page can give
// its source to a Worker as it stands; the package and the page build on what it returns.
// decodeAscii(bytes) makes a string of ASCII bytes; a host with a faster way than a latin1
// TextDecoder (Node.js's Buffer) gives its own.
function bindZembrik(core, decodeAscii) {
    const TEXT_SIZE = core.text_size();
    const TEXT_SLOT_SIZE = core.text_slot_size();
    const INPUT_ROOM = core.input_room();
    const TEXTS = core.texts();
    const INPUT = core.input();
    const OUTPUT = core.output();
    const MESSAGES = core.messages();
    const ARGUMENTS = core.arguments();
    const ARGUMENTS_ROOM = core.arguments_room();
    const encoder = new TextEncoder();
    const ascii = new TextDecoder('latin1');
    // Messages may quote a field's name, and rows written back hold the input's bytes, in UTF-8;
    // a byte order mark there is the input's own.
    const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });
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
        const at = TEXTS + slot * TEXT_SLOT_SIZE;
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
            i = encoder.encodeInto(text.slice(0, TEXT_SIZE), memory.subarray(at, at + TEXT_SLOT_SIZE)).written;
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
        return { answer: ascii.decode(memory.subarray(OUTPUT, OUTPUT + length)), failed: core.texts_failed() !== 0 };
    }

    const outputText = length => utf8.decode(memory.subarray(OUTPUT, OUTPUT + length));
    const CALL_KINDS = ['operands', 'input', 'help', 'version', 'wrong'];

    // The command line's arguments read as the command line reads them, in the module: the kind
    // of the call, the operands' places among the arguments, what a wrong call says. A batch
    // started with the call takes its options.
    function readCall(args) {
        // The module keeps a place for each argument, as many as half its room.
        if (args.length > ARGUMENTS_ROOM / 2)
            throw new RangeError(`more than ${ARGUMENTS_ROOM / 2} arguments`);
        let at = ARGUMENTS;
        for (const argument of args) {
            const bytes = encoder.encode(String(argument));
            if (at + bytes.length + 1 > ARGUMENTS + ARGUMENTS_ROOM)
                throw new RangeError(`the arguments take more than ${ARGUMENTS_ROOM} bytes`);
            memory.set(bytes, at);
            memory[at + bytes.length] = 0;
            at += bytes.length + 1;
        }
        const kind = CALL_KINDS[core.call_read(args.length)];
        return {
            kind,
            operands: kind === 'operands' ? [0, 1, 2].map(i => core.call_operand(i)) : [],
            message: kind === 'wrong' ? outputText(core.call_message()) : null,
        };
    }

    // The table options of the call read last, as convertLines and the stream converter take them.
    function callOptions() {
        const table = core.call_table();
        const fields = [];
        for (let i = 0; i < table >> 2; ++i)
            fields.push(core.call_field_number(i) || outputText(core.call_field_name(i)));
        return { header: (table & 1) !== 0, append: (table & 2) !== 0, ...(fields.length ? { fields } : {}) };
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

    // A batch answered piece by piece: output(bytes, lines) takes each run of answers (LF ends; a
    // view into the module's memory, to be copied before the call returns if it is kept) and the
    // count of the lines answered up to its end,
    // message(text) each message without the program's name or line end. One batch at a time:
    // the line in progress lives in the module. afterLineEnd: the bytes go on from a line end of
    // a larger input (a piece of a file), where a byte order mark is a line's bytes. withCall: the
    // batch is a table with the options of the call read last (readCall); where its header lacks
    // a name of the fields chosen, nothing more is answered, and end() gives status 2 and what a
    // wrong call says (wrongCall).
    function startLines(output, message, afterLineEnd = false, withCall = false) {
        if (afterLineEnd)
            core.batch_start_after_line_end();
        else
            core.batch_start(withCall ? 1 : 0);
        let wrongCall = null;
        function drain() {
            const outputLength = core.output_length();
            if (outputLength > 0)
                output(memory.subarray(OUTPUT, OUTPUT + outputLength), core.batch_lines());
            const messagesLength = core.messages_length();
            if (messagesLength > 0) {
                const lines = utf8.decode(memory.subarray(MESSAGES, MESSAGES + messagesLength)).split('\n');
                lines.pop();
                for (const line of lines)
                    message(line);
            }
            core.drain();
        }
        // Answers what has been given, draining as often as the buffers fill.
        function answer() {
            for (let step; wrongCall === null && (step = core.batch_answer_until_full()) !== 0;) {
                if (step === 2) {
                    wrongCall = outputText(core.missing_name_message());
                    core.drain();
                } else {
                    drain();
                }
            }
        }
        return {
            write(bytes) {
                for (let from = 0; from < bytes.length && wrongCall === null; from += INPUT_ROOM) {
                    const block = bytes.subarray(from, from + INPUT_ROOM);
                    memory.set(block, INPUT);
                    core.batch_give(block.length);
                    answer();
                }
            },
            // Answers what was given since the last write; written bytes are kept for the lines
            // still open.
            flush: drain,
            // The header lacked a name: the rest need not be given.
            get stopped() {
                return wrongCall !== null;
            },
            // A table's: whether its quotes may hold line ends (its first row has a comma or a
            // tab), and where the bytes given so far end, once answered: the lines before it, or
            // -1 where a row goes on past it.
            get rowsQuoted() {
                return core.batch_rows_quoted() !== 0;
            },
            get rowEnd() {
                return core.batch_row_end();
            },
            // A table whose first row has been answered goes on from a row end of the input after
            // lineNumber lines, as a piece of a file does: the first row's separator and fields
            // are kept, and what was answered of it is the caller's to let go.
            afterRow(lineNumber) {
                core.batch_start_after_row(lineNumber);
            },
            end() {
                if (wrongCall === null) {
                    core.batch_end();
                    answer();
                    drain();
                }
                return {
                    status: wrongCall !== null ? 2 : core.batch_failed() ? 1 : 0,
                    wrongCall,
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

    const kindOf = value => value === null ? 'null' : Array.isArray(value) ? 'array' : typeof value;

    // A table's options ({ fields, header, append }) as the command line's arguments, which the
    // module reads as the command line's.
    function tableArguments(options) {
        if (options === null || typeof options !== 'object')
            throw new TypeError(`options must be an object, not ${kindOf(options)}`);
        const { fields, header, append } = options;
        const args = [];
        if (header)
            args.push('--header');
        if (append)
            args.push('--append');
        if (fields !== undefined) {
            const list = Array.isArray(fields) ? fields.join(',') : fields;
            if (typeof list !== 'string' && typeof list !== 'number')
                throw new TypeError(`fields must be a list of names or numbers, not ${kindOf(fields)}`);
            args.push(`--fields=${list}`);
        }
        return args;
    }

    // A batch of a table's options (as tableArguments takes them), as startLines starts one; what
    // a wrong call says where they are wrong, else null and the batch.
    function startTable(options, output, message) {
        const args = tableArguments(options);
        if (args.length !== 0) {
            const call = readCall(args);
            if (call.kind === 'wrong')
                return { wrongCall: call.message, lines: null };
        }
        return { wrongCall: null, lines: startLines(output, message, false, args.length !== 0) };
    }

    // The whole batch at once; the messages carry the name given; options: a table's, as
    // tableArguments takes them. Its answers are gathered in one run of bytes and made a string
    // in one go: a string for each drained piece and then a joined one would make and fill every
    // byte's memory twice. The run is the call's own, so that a large call's memory goes with it.
    function convertLinesAs(name, input, options = {}) {
        const bytes = asBytes(input);
        let answers = new Uint8Array(bytes.length + INPUT_ROOM);
        let length = 0;
        const messages = [];
        const { wrongCall: wrongOptions, lines } = startTable(options, piece => {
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
        if (wrongOptions !== null)
            return { output: '', status: 2, messages: [`${name}: ${wrongOptions}`], lines: 0, invalid: 0, outOfRange: 0 };
        lines.write(bytes);
        const { status, lines: lineCount, invalid, outOfRange, wrongCall } = lines.end();
        if (status === 2)
            return { output: '', status, messages: [`${name}: ${wrongCall}`], lines: 0, invalid: 0, outOfRange: 0 };
        // Rows written back hold the input's own bytes, as UTF-8; answers alone are ASCII.
        const run = answers.subarray(0, length);
        const output = options.append ? utf8.decode(run) : decodeAnswers(run);
        return { output, status, messages, lines: lineCount, invalid, outOfRange };
    }

    // The fields of a table's first row, unquoted as a header's names are matched, from as many
    // of the input's first bytes as the module takes in one block.
    function firstRowFields(input) {
        const bytes = asBytes(input).subarray(0, INPUT_ROOM);
        memory.set(bytes, INPUT);
        const fields = utf8.decode(memory.subarray(OUTPUT, OUTPUT + core.first_row_fields(bytes.length))).split('\0');
        fields.pop();
        return fields;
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
            hours: readText(TEXTS), minutes: readText(TEXTS + TEXT_SLOT_SIZE), seconds: readText(TEXTS + 2 * TEXT_SLOT_SIZE),
            hms: readText(core.result_line_address()),
        };
    }

    // From now on the messages of each batch name its lines out of range too ("line 5"), for a
    // caller that lists where each failed row starts (the page); the package's say nothing of
    // them, as zembrik-cli's do not.
    const sayOutOfRange = () => core.batch_say_out_of_range();

    return { boxTextLimit: core.box_text_limit(), explain, textsFor, totalMilliseconds, totalOrNull, resultText, textToNumber, answerTexts,
        asBytes, startLines, convertLinesAs, readCall, callOptions, startTable, firstRowFields, sayOutOfRange };
}

// The module's bytes from the base64 text that the page and the package carry it in.
function moduleBytes(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i)
        bytes[i] = text.charCodeAt(i);
    return bytes;
}
