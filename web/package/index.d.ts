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
    /** What zembrik-cli writes to standard output for the same bytes, every line ended with LF. */
    output: string;
    /** 0 when every line gave a total or was blank, 1 when one gave out-of-range or invalid. */
    status: 0 | 1;
    /** The lines of standard error, without their line ends: "zembrik: line 4: 2 fields, expected 3". */
    messages: string[];
}

/** Every line of the input (a string is taken as UTF-8), answered as zembrik-cli answers it. */
export function convertLines(input: string | ArrayBuffer | ArrayBufferView): ConvertedLines;
