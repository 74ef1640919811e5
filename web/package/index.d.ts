/** A box's text (its first 254 bytes in UTF-8), or a number read as its JavaScript text. */
export type DurationText = string | number;

/**
 * The total of the three texts in whole milliseconds, as the window shows it.
 * @throws {RangeError} where the window shows =範囲外 (the total is not a 32-bit integer).
 * @throws {TypeError} for an argument that is neither a string nor a number.
 */
export function totalMilliseconds(hours: DurationText, minutes: DurationText, seconds: DurationText): number;

/** The window's result line: "=699ミリ秒", or "=範囲外". */
export function resultText(hours: DurationText, minutes: DurationText, seconds: DurationText): string;

/** The double that the window reads from a box's text. */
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
    /** The lines of standard error, without their line ends: "zembrik: line 4: 2 fields, expected 3". */
    messages: string[];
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
 * @throws {TypeError} for options that are not an object, or fields of another type.
 */
export function convertLines(input: string | ArrayBuffer | ArrayBufferView, options?: TableOptions): ConvertedLines;
