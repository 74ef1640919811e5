// The module inside the package, as base64, so that no loader and no fetch is needed in Node.js,
// browsers or bundlers; compiled when the package is first loaded. A module of this size compiles
// synchronously wherever it runs, so that loading needs no top-level await, and require() takes
// the package where Node.js loads ES modules with it.
const MODULE_BASE64 = '@MODULE_BASE64@';

@BINDING@

const compiled = new WebAssembly.Module(moduleBytes(MODULE_BASE64));

// Node.js makes a string of a batch's answers through its Buffer in about a third of the time
// that its latin1 TextDecoder takes over the same run of bytes; elsewhere the binding's own
// decoder serves.
const decodeAscii = typeof Buffer === 'function'
    ? bytes => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('latin1')
    : undefined;

// A binding over an instance of its own: a batch keeps its line in progress in the module's
// memory, so each stream that is open at the same time as others needs one.
export function newCore() {
    return bindZembrik(new WebAssembly.Instance(compiled, {}).exports, decodeAscii);
}

export const core = newCore();
export const VERSION = '@VERSION@';
// The command's usage, help and the line that points to it, as the build had them written.
export const COMMAND_TEXTS = @COMMAND_TEXTS@;
