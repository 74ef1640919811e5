// zembrik: durations in hours, minutes and seconds as one whole number of milliseconds, to the
// last millisecond as the Zembrik window gives them.
import { core } from './core.js';

export function totalMilliseconds(hours, minutes, seconds) {
    return core.totalMilliseconds(hours, minutes, seconds);
}

export function resultText(hours, minutes, seconds) {
    return core.resultText(hours, minutes, seconds);
}

export function textToNumber(text) {
    return core.textToNumber(text);
}

export function convertLines(input, options) {
    const { output, status, messages } = core.convertLinesAs('zembrik', input, options);
    return { output, status, messages };
}
