/** A box's text (its first 254 bytes in UTF-8), or a finite number read as its JavaScript text. */
export type DurationText = string | number;

/**
 * The total of the three texts in whole milliseconds, as the window shows it.
 * @throws {RangeError} where the window shows =範囲外 (the total is not a 32-bit integer).
 * @throws {TypeError} for an argument that is neither a string nor a finite number.
 */
export function totalMilliseconds(hours: DurationText, minutes: DurationText, seconds: DurationText): number;

/**
 * The window's result line: "=699ミリ秒", or "=範囲外".
 * @throws {TypeError} for an argument that is neither a string nor a finite number.
 */
export function resultText(hours: DurationText, minutes: DurationText, seconds: DurationText): string;

/**
 * The double that the window reads from a box's text.
 * @throws {TypeError} for an argument that is neither a string nor a finite number.
 */
export function textToNumber(text: DurationText): number;

export interface ConvertedLines {
    /**
     * What zembrik-cli writes to standard output for the same bytes and options: every answer
     * ended with LF, or with `append` each row as it came (its own line end) with its answer added.
     */
    output: string;
    /**
     * 0 when every line gave a total or was blank, 1 when one gave out-of-range or invalid, 2 for
     * options that are wrong or a header that lacks a name of `fields` (then nothing is answered).
     */
    status: 0 | 1 | 2;
    /**
     * The first 10,000 lines of standard error, without their line ends:
     * "zembrik: line 4: 2 fields, expected 3".
     */
    messages: string[];
    /** How many lines zembrik-cli writes to standard error: one for each line that gave invalid. */
    messageCount: number;
}

/** The input as one table, as zembrik-cli's --header, --fields=LIST and --append read it. */
export interface TableOptions {
    /** The first row names the fields; its answer is "milliseconds". */
    header?: boolean;
    /**
     * Where the duration is: three fields (hours, minutes, seconds) or one in the H:M:S form, by
     * number from 1 or, with `header`, by name: `['hours', 'minutes', 'seconds']`, `[3, 4, 5]`,
     * `'duration'`, or the list as one text, `'3,4,5'`.
     */
    fields?: ReadonlyArray<string | number> | string | number;
    /** Each row as it came, with its answer as one more field. */
    append?: boolean;
}

/**
 * Every line of the input (a string is taken as UTF-8), answered as zembrik-cli answers it; with
 * options, as one table.
 * One call takes at most 100,000,000 bytes (a string's UTF-8 bytes); a larger input goes through
 * a ConvertLinesStream.
 * @throws {RangeError} for an input of more than 100,000,000 bytes.
 * @throws {TypeError} for an input that is neither a string nor bytes, options that are not an
 * object, or fields of another type.
 */
export function convertLines(input: string | ArrayBuffer | ArrayBufferView, options?: TableOptions): ConvertedLines;

/** The stream converter's options: where its messages go, and a table's, as convertLines takes them. */
export interface ConvertLinesStreamOptions extends TableOptions {
    /** Takes each line that zembrik-cli writes to standard error, without its line end. */
    message?: (text: string) => void;
}

/**
 * Lines in chunks of bytes, cut anywhere, and their answers out in chunks of bytes: together
 * what zembrik-cli writes to standard output for the same bytes, every line ended with LF.
 * Each chunk's complete lines are answered when it is written. Strings go through a
 * TextEncoderStream first.
 */
export class ConvertLinesStream extends TransformStream<ArrayBuffer | ArrayBufferView, Uint8Array> {
    constructor(options?: ConvertLinesStreamOptions);
    /**
     * Once the input has ended and its last line is answered, 0, 1 or 2 as convertLines gives it;
     * null before (2 at once for a table's options that are wrong, which answer nothing).
     */
    readonly status: 0 | 1 | 2 | null;
}
