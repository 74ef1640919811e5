// zembrik: durations in hours, minutes and seconds as one whole number of milliseconds, to the
// last millisecond as the Zembrik window gives them.
import { core, newCore } from './core.js';

export function totalMilliseconds(hours, minutes, seconds) {
    return core.totalMilliseconds(hours, minutes, seconds);
}

export function resultText(hours, minutes, seconds) {
    return core.resultText(hours, minutes, seconds);
}

export function textToNumber(text) {
    return core.textToNumber(text);
}

// The input of one call: its answers take at most 4 bytes a byte and 7 more ("x\n" gives
// "invalid\n"), so that they stay within the longest string that the engines make (2^29 - 24
// characters in V8, more elsewhere).
const INPUT_LIMIT = 100000000;

function refuseLarge(length) {
    if (length > INPUT_LIMIT)
        throw new RangeError(`convertLines takes at most ${INPUT_LIMIT} bytes, not ${length}: ` +
            'give a larger input to a ConvertLinesStream in chunks');
}

export function convertLines(input, options) {
    // A string's UTF-8 form has at least as many bytes as the string has UTF-16 units.
    if (typeof input === 'string')
        refuseLarge(input.length);
    const bytes = core.asBytes(input);
    refuseLarge(bytes.length);
    const { output, status, messages, invalid } = core.convertLinesAs('zembrik', bytes, options);
    return { output, status, messages, messageCount: invalid };
}

// Lines in chunks of bytes, answers out in chunks of bytes, as zembrik-cli reads and writes them.
export class ConvertLinesStream extends TransformStream {
    #status = null;

    constructor({ message, ...table } = {}) {
        if (message !== undefined && typeof message !== 'function')
            throw new TypeError(`message must be a function, not ${typeof message}`);
        const binding = newCore();
        let controller = null;
        const say = text => message?.(`zembrik: ${text}`);
        const { wrongCall, lines } = binding.startTable(table, answers => controller.enqueue(answers.slice()), say);
        // Options that are wrong are said as the command line says them, and nothing is answered.
        if (wrongCall !== null) {
            super({ transform() {}, flush: () => say(wrongCall) });
            this.#status = null;
            this.#wrong = true;
            return;
        }
        super({
            transform(chunk, into) {
                if (typeof chunk === 'string')
                    throw new TypeError('a ConvertLinesStream takes bytes, not strings: pipe text through a TextEncoderStream first');
                controller = into;
                lines.write(binding.asBytes(chunk));
                lines.flush();
            },
            flush: into => {
                controller = into;
                const { status, wrongCall: wrongHeader } = lines.end();
                if (wrongHeader !== null)
                    say(wrongHeader);
                this.#status = status;
            },
        });
    }

    #wrong = false;

    get status() {
        return this.#wrong ? 2 : this.#status;
    }
}

export function explain(hours, minutes, seconds) {
    return core.explain(hours, minutes, seconds);
}

export function textsFor(milliseconds) {
    return core.textsFor(milliseconds);
}
