// Packs the game's data (image/, mid/, wav/ of a native build's program folder) for the page, in
// two packs: the one the game starts from (the front end's pictures, the music and the sounds)
// and the one the page fetches once the title is up (the pictures only a flight draws). Each is a
// file of its files' bytes (kv-data.start.bin, kv-data.later.bin) and the same gzipped (.bin.gz,
// which the page unpacks itself); one table (kv-data.json) gives the packs' names and sizes and
// each file's name, pack, offset and size.
// Usage: node pack_data.js PROGRAM_FOLDER OUTPUT_FOLDER
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

// The pictures the title, ranking, options and launch-pad screens draw from: the sheets the game
// reads at start-up when the later ones arrive while it runs (kFrontEndSheets, render/sheets.h).
const kFrontEndPictures = new Set(['image/font.bmp', 'image/number.bmp', 'image/title.bmp',
  'image/title2.bmp']);

const [from, to] = process.argv.slice(2);
const packs = [{ name: 'kv-data.start', parts: [], size: 0 },
  { name: 'kv-data.later', parts: [], size: 0 }];
const files = [];
for (const folder of ['image', 'mid', 'wav']) {
  for (const name of fs.readdirSync(path.join(from, folder)).sort()) {
    const file = folder + '/' + name;
    const bytes = fs.readFileSync(path.join(from, folder, name));
    const pack = folder === 'image' && !kFrontEndPictures.has(file) ? 1 : 0;
    files.push({ name: file, pack, offset: packs[pack].size, size: bytes.length });
    packs[pack].parts.push(bytes);
    packs[pack].size += bytes.length;
  }
}
for (const picture of kFrontEndPictures)
  if (!files.some((f) => f.name === picture)) throw new Error(from + ' has no ' + picture);
fs.mkdirSync(to, { recursive: true });
for (const pack of packs) {
  const all = Buffer.concat(pack.parts);
  fs.writeFileSync(path.join(to, pack.name + '.bin'), all);
  fs.writeFileSync(path.join(to, pack.name + '.bin.gz'), zlib.gzipSync(all, { level: 9 }));
}
fs.writeFileSync(path.join(to, 'kv-data.json'), JSON.stringify({
  packs: packs.map((p) => ({ name: p.name, size: p.size })),
  files,
}));
