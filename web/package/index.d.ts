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

/** What the reading took from one box's text. */
export interface BoxStep {
    /** The start of the text that the number took, leading white space included ('' for none). */
    read: string;
    /** The double that the text reads as, every digit written: '0.6999999999999999555910790149937383830547332763671875'. */
    number: string;
}

/** Each step of the total, every number an exact decimal string ('Infinity', '-Infinity' and 'NaN' where so). */
export interface Explanation {
    hours: BoxStep;
    minutes: BoxStep;
    seconds: BoxStep;
    /** The hours and minutes as whole units, truncated toward zero; null beyond the 32-bit range. */
    wholeHours: number | null;
    wholeMinutes: number | null;
    /** seconds × 1000, which the 64-bit significand holds exactly. */
    product: string;
    /** The hours' and minutes' milliseconds + product, rounded to a 64-bit significand; null where the total leaves the range before it. */
    sum: string | null;
    /** The total, the sum truncated toward zero; null where the window shows =範囲外. */
    total: number | null;
}

/** The steps by which the window reaches its total for the three texts. */
export function explain(hours: DurationText, minutes: DurationText, seconds: DurationText): Explanation;

export interface BoxTexts {
    hours: string;
    minutes: string;
    /** The fewest decimals that give exactly the total: 700 ms is '0.7001', since '0.7' gives 699. */
    seconds: string;
    /** The total as H:MM:SS.mmm: '0:00:00.700'. */
    hms: string;
}

/**
 * Box texts that the window turns into exactly the given milliseconds.
 * @throws {RangeError} outside -2147483648 to 2147483647.
 * @throws {TypeError} for anything but a whole number.
 */
export function textsFor(milliseconds: number): BoxTexts;
