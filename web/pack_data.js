// Packs the game's data (image/, mid/, wav/ of a native build's program folder) for the page: one
// file of their bytes (kv-data.bin, and kv-data.bin.gz, which the page unpacks itself) and its
// table (kv-data.json: each file's name, offset and size).
// Usage: node pack_data.js PROGRAM_FOLDER OUTPUT_FOLDER
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [from, to] = process.argv.slice(2);
const files = [];
const parts = [];
let offset = 0;
for (const folder of ['image', 'mid', 'wav']) {
  for (const name of fs.readdirSync(path.join(from, folder)).sort()) {
    const bytes = fs.readFileSync(path.join(from, folder, name));
    files.push({ name: folder + '/' + name, offset, size: bytes.length });
    parts.push(bytes);
    offset += bytes.length;
  }
}
const all = Buffer.concat(parts);
fs.mkdirSync(to, { recursive: true });
fs.writeFileSync(path.join(to, 'kv-data.bin'), all);
fs.writeFileSync(path.join(to, 'kv-data.bin.gz'), zlib.gzipSync(all, { level: 9 }));
fs.writeFileSync(path.join(to, 'kv-data.json'), JSON.stringify({ size: all.length, files }));
