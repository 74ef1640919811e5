// The module inside the package, as base64, so that no loader and no fetch is needed in Node.js,
// browsers or bundlers; compiled once when the package is first imported.
const MODULE_BASE64 = '@MODULE_BASE64@';

@BINDING@

const { instance } = await WebAssembly.instantiate(moduleBytes(MODULE_BASE64), {});

export const core = bindZembrik(instance.exports);
export const VERSION = '@VERSION@';
