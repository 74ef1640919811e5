#!/usr/bin/env node
// zembrik: the command line of the package, as zembrik-cli behaves (the same options, answers,
// messages and exit statuses) under its own name.
import { read as readAsync, writeSync } from 'node:fs';
import { COMMAND_TEXTS, core, VERSION } from '../core.js';
import { ConvertLinesStream } from '../index.js';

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

// A wrong call: what is wrong, the usage and where to look, on standard error.
function wrongCall(message) {
    const { usage, tryHelp } = COMMAND_TEXTS;
    say(`${message === null ? '' : `zembrik: ${message}\n`}${usage}${tryHelp}`);
    return 2;
}

// Standard input to its end through the package's stream converter, block by block, with the
// table options of the call.
async function answerInput(options) {
    const converter = new ConvertLinesStream({ message: text => say(`${text}\n`), ...options });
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
    // A header that lacks a name of the fields: the converter has said which.
    return converter.status === 2 ? wrongCall(null) : converter.status;
}

function main(args) {
    const call = core.readCall(args);
    switch (call.kind) {
    case 'help': {
        const { usage, help } = COMMAND_TEXTS;
        write(new TextEncoder().encode(usage + help));
        return 0;
    }
    case 'version':
        write(new TextEncoder().encode(`zembrik ${VERSION}\n`));
        return 0;
    case 'wrong':
        return wrongCall(call.message);
    case 'input':
        return answerInput(core.callOptions());
    }
    const { answer, failed } = core.answerTexts(...call.operands.map(i => args[i]));
    write(new TextEncoder().encode(answer + '\n'));
    return failed ? 1 : 0;
}

process.exitCode = await main(process.argv.slice(2));
