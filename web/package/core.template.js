// The module inside the package, as base64, so that no loader and no fetch is needed in Node.js,
// browsers or bundlers; compiled once when the package is first imported.
const MODULE_BASE64 = '@MODULE_BASE64@';

@BINDING@

function moduleBytes() {
    const text = atob(MODULE_BASE64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i)
        bytes[i] = text.charCodeAt(i);
    return bytes;
}

const { instance } = await WebAssembly.instantiate(moduleBytes(), {});

export const core = bindZembrik(instance.exports);
export const VERSION = '@VERSION@';
