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
    /** What zembrik-cli writes to standard output for the same bytes, every line ended with LF. */
    output: string;
    /** 0 when every line gave a total or was blank, 1 when one gave out-of-range or invalid. */
    status: 0 | 1;
    /**
     * The first 10,000 lines of standard error, without their line ends:
     * "zembrik: line 4: 2 fields, expected 3".
     */
    messages: string[];
    /** How many lines zembrik-cli writes to standard error: one for each line that gave invalid. */
    messageCount: number;
}

/**
 * Every line of the input (a string is taken as UTF-8), answered as zembrik-cli answers it.
 * One call takes at most 100,000,000 bytes (a string's UTF-8 bytes); a larger input goes through
 * a ConvertLinesStream.
 * @throws {RangeError} for an input of more than 100,000,000 bytes.
 * @throws {TypeError} for an input that is neither a string nor bytes.
 */
export function convertLines(input: string | ArrayBuffer | ArrayBufferView): ConvertedLines;

export interface ConvertLinesStreamOptions {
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
    /** Once the input has ended and its last line is answered, 0 or 1 as convertLines gives it; null before. */
    readonly status: 0 | 1 | null;
}
