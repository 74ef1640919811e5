#!/usr/bin/env node
// zembrik: the command line of the package, as zembrik-cli behaves (the same options, answers,
// messages and exit statuses) under its own name.
import { read as readAsync, writeSync } from 'node:fs';
import { core, VERSION } from '../core.js';
import { ConvertLinesStream } from '../index.js';

const USAGE =
    'Usage: zembrik HOURS MINUTES SECONDS\n' +
    '  or:  zembrik < FILE        one duration per line (CSV, TSV or spaces)\n';

const HELP =
    'Prints each duration as one whole number of milliseconds, to the last millisecond as the\n' +
    'Zembrik window gives it: zembrik 0 0 0.7 prints 699, zembrik 1 0 0.7 prints 3600700.\n' +
    '\n' +
    'Without operands, reads standard input: a line with a comma is split at its commas (fields\n' +
    'may be quoted as in CSV), else a line with a tab at its tabs, else at runs of spaces. A line\n' +
    'of three fields prints its total, or out-of-range; so does a line of one field with exactly\n' +
    'two colons, read as hours:minutes:seconds (1:00:00.7 prints 3600700); a blank line prints a\n' +
    'blank line; any other line prints invalid.\n' +
    '\n' +
    '  -h, --help     print this help and exit\n' +
    '      --version  print the version and exit\n' +
    '      --         take every later argument as an operand\n' +
    '\n' +
    'Exit status: 0 every line gave a total or was blank, 1 some line gave out-of-range or\n' +
    'invalid, 2 the call was wrong, 3 reading or writing failed.\n';

// The C library's words for the failures that reach here, as zembrik-cli says them; Node.js
// gives only its own wording.
const ERROR_TEXTS = {
    ENOSPC: 'No space left on device',
    EISDIR: 'Is a directory',
    EIO: 'Input/output error',
    EBADF: 'Bad file descriptor',
    EINVAL: 'Invalid argument',
    EFBIG: 'File too large',
    EDQUOT: 'Disk quota exceeded',
    ENXIO: 'No such device or address',
};

function errorText(error) {
    return ERROR_TEXTS[error.code] ?? error.message;
}

// A closed pipe ends zembrik-cli by SIGPIPE, silently. Node.js ignores that signal and cannot be
// made to die of it, so the program ends silently with the status that a shell shows for it.
const CLOSED_PIPE_STATUS = 128 + 13;

function say(text) {
    try {
        writeSync(2, text);
    } catch (error) {
        if (error.code === 'EPIPE')
            process.exit(CLOSED_PIPE_STATUS);
        // Standard error gone otherwise: the status still tells.
    }
}

function write(bytes) {
    let from = 0;
    while (from < bytes.length) {
        let written;
        try {
            written = writeSync(1, bytes, from, bytes.length - from);
        } catch (error) {
            if (error.code === 'EAGAIN') {
                Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1);
                continue;
            }
            if (error.code === 'EPIPE')
                process.exit(CLOSED_PIPE_STATUS);
            say(`zembrik: write error: ${errorText(error)}\n`);
            process.exit(3);
        }
        from += written;
    }
}

// Reads without holding the thread, so that the answers to what came before go out while the
// program waits for more: someone typing, or a program that writes a line and reads its answer,
// gets each answer when its line has been read.
function read(buffer) {
    return new Promise((resolve, reject) => {
        readAsync(0, buffer, 0, buffer.length, null, (error, length) => {
            if (!error)
                resolve(length);
            else if (error.code === 'EAGAIN')
                setTimeout(() => read(buffer).then(resolve, reject), 1);
            else if (error.code === 'EOF')
                resolve(0);
            else
                reject(error);
        });
    });
}

// Standard input to its end through the package's stream converter, block by block.
async function answerInput() {
    const converter = new ConvertLinesStream({ message: text => say(`${text}\n`) });
    const writer = converter.writable.getWriter();
    const answered = converter.readable.pipeTo(new WritableStream({ write }));
    const input = new Uint8Array(1 << 18);
    for (;;) {
        let length;
        try {
            length = await read(input);
        } catch (error) {
            say(`zembrik: read error: ${errorText(error)}\n`);
            return 3;
        }
        if (length === 0)
            break;
        // The converter takes the bytes before the write settles, so the block can be read into
        // again.
        await writer.write(input.subarray(0, length));
    }
    await writer.close();
    await answered;
    return converter.status;
}

function main(args) {
    const operands = [];
    let optionsEnded = false;
    for (const argument of args) {
        if (!optionsEnded) {
            if (argument === '--') {
                optionsEnded = true;
                continue;
            }
            if (argument === '-h' || argument === '--help') {
                write(new TextEncoder().encode(USAGE + HELP));
                return 0;
            }
            if (argument === '--version') {
                write(new TextEncoder().encode(`zembrik ${VERSION}\n`));
                return 0;
            }
        }
        operands.push(argument);
    }
    if (operands.length === 0)
        return answerInput();
    if (operands.length === 3) {
        const { answer, failed } = core.answerTexts(...operands);
        write(new TextEncoder().encode(answer + '\n'));
        return failed ? 1 : 0;
    }
    say(`zembrik: ${operands.length}${operands.length === 1 ? ' operand' : ' operands'}, expected 3 or none\n` +
        USAGE + "Try 'zembrik --help' for more.\n");
    return 2;
}

process.exitCode = await main(process.argv.slice(2));
