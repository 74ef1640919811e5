// The module inside the package, as base64, so that no loader and no fetch is needed in Node.js,
// browsers or bundlers; compiled once when the package is first imported.
const MODULE_BASE64 = '@MODULE_BASE64@';

@BINDING@

const { instance } = await WebAssembly.instantiate(moduleBytes(MODULE_BASE64), {});

// Node.js makes a string of a batch's answers through its Buffer in about a third of the time
// that its latin1 TextDecoder takes over the same run of bytes; elsewhere the binding's own
// decoder serves.
const decodeAscii = typeof Buffer === 'function'
    ? bytes => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('latin1')
    : undefined;

export const core = bindZembrik(instance.exports, decodeAscii);
export const VERSION = '@VERSION@';
