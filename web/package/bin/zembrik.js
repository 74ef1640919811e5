#!/usr/bin/env node
// zembrik: the command line of the package, as zembrik-cli behaves (the same options, answers,
// messages and exit statuses) under its own name.
import { readSync, writeSync } from 'node:fs';
import { core, VERSION } from '../core.js';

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

function say(text) {
    try {
        writeSync(2, text);
    } catch {
        // Standard error gone too: the status still tells.
    }
}

// A closed pipe ends zembrik-cli by SIGPIPE, silently. Node.js ignores that signal and cannot be
// made to die of it, so the program ends silently with the status that a shell shows for it.
const CLOSED_PIPE_STATUS = 128 + 13;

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

function read(buffer) {
    for (;;) {
        try {
            return readSync(0, buffer, 0, buffer.length, null);
        } catch (error) {
            if (error.code === 'EAGAIN') {
                Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1);
                continue;
            }
            if (error.code === 'EOF')
                return 0;
            throw error;
        }
    }
}

// Answers go out in blocks, and what has been answered goes out before each read: someone
// typing, or a program that writes a line and reads its answer, gets each answer in time.
const OUTPUT_ROOM = 1 << 18;
const pending = new Uint8Array(OUTPUT_ROOM);
let pendingLength = 0;

function flush() {
    if (pendingLength > 0)
        write(pending.subarray(0, pendingLength));
    pendingLength = 0;
}

function emit(bytes) {
    if (pendingLength + bytes.length > OUTPUT_ROOM)
        flush();
    if (bytes.length > OUTPUT_ROOM) {
        write(bytes);
        return;
    }
    pending.set(bytes, pendingLength);
    pendingLength += bytes.length;
}

// A wrong call: what is wrong, the usage and where to look, on standard error.
function wrongCall(message) {
    const { usage, tryHelp } = core.commandTexts();
    say(`zembrik: ${message}\n${usage}${tryHelp}`);
    return 2;
}

function answerInput() {
    const lines = core.startLines(emit, text => say(`zembrik: ${text}\n`), false, true);
    const input = new Uint8Array(1 << 18);
    for (;;) {
        flush();
        let length;
        try {
            length = read(input);
        } catch (error) {
            say(`zembrik: read error: ${errorText(error)}\n`);
            return 3;
        }
        if (length !== 0)
            lines.write(input.subarray(0, length));
        if (length === 0 || lines.stopped) {
            const { status, wrongCall: wrong } = lines.end();
            if (status === 2)
                return wrongCall(wrong);
            flush();
            return status;
        }
    }
}

function main(args) {
    const call = core.readCall(args);
    switch (call.kind) {
    case 'help': {
        const { usage, help } = core.commandTexts();
        write(new TextEncoder().encode(usage + help));
        return 0;
    }
    case 'version':
        write(new TextEncoder().encode(`zembrik ${VERSION}\n`));
        return 0;
    case 'wrong':
        return wrongCall(call.message);
    case 'input':
        return answerInput();
    }
    const { answer, failed } = core.answerTexts(...call.operands.map(i => args[i]));
    write(new TextEncoder().encode(answer + '\n'));
    return failed ? 1 : 0;
}

process.exitCode = main(process.argv.slice(2));
