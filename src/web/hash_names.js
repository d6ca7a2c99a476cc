// Names every file of the browser's folder by its content, so that any server may let browsers
// keep it for good: kv.wasm becomes kv.3f9a1c2d7e.wasm, page/ui.js page/ui.0b1c2d3e4f.js,
// kv-data.later.bin.gz kv-data.later.5d6e7f8091.bin.gz. Only index.html and sw.js keep their
// names (a browser asks for them again each time), and names that carry a hash already. index.html
// names the others: its src and href attributes are rewritten, and it carries the whole table
// (KvFiles, plain name -> name by content) for the scripts, which fetch `KvFiles[name]`. url()s
// in style sheets and the manifest's icons are rewritten too. sw.js is written from its template with the build's name and
// the files it keeps for playing offline.
// Usage: node hash_names.js FOLDER
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const folder = process.argv[2];
if (!folder || !fs.statSync(folder, { throwIfNoEntry: false })?.isDirectory()) {
  console.error('usage: node hash_names.js FOLDER (the browser\'s folder, as web_build.sh makes it)');
  process.exit(2);
}
const kKept = new Set(['index.html', 'sw.js']);
// Not kept for offline play: the unpacked twins of the packs (only a browser that cannot unpack
// fetches them) and the replay check (only ?verify= fetches it).
const kNotOffline = [/\.bin$/, /^kv_check\./];

function walk(dir, out = []) {
  for (const entry of fs.readdirSync(path.join(folder, dir), { withFileTypes: true })) {
    const name = dir ? dir + '/' + entry.name : entry.name;
    if (entry.isDirectory()) walk(name, out);
    else if (entry.isFile()) out.push(name);
  }
  return out.sort();
}

// The content's name: ten hexadecimal digits of its SHA-256 with a digit among them (which a
// board's rule for a name that carries its hash asks), put before the last extension, or before
// the two of a compressed file (.bin.gz).
function hashedName(name, bytes) {
  const hex = crypto.createHash('sha256').update(bytes).digest('hex');
  let at = 0;
  while (!/[0-9]/.test(hex.substr(at, 10))) ++at;
  const tag = hex.substr(at, 10);
  const slash = name.lastIndexOf('/') + 1;
  const base = name.slice(slash);
  const parts = base.split('.');
  const tail = parts.length > 2 && /^(gz|br)$/.test(parts[parts.length - 1]) ? 2 : parts.length > 1 ? 1 : 0;
  const head = parts.slice(0, parts.length - tail);
  return name.slice(0, slash) + [...head, tag, ...parts.slice(parts.length - tail)].join('.');
}

// A name that carries its content's hash already (the music's: piece-0123456789ab.ogg), by the
// board's rule: a part of 8 or more hexadecimal digits, a digit among them.
function carriesItsHash(name) {
  return name.slice(name.lastIndexOf('/') + 1).split(/[.\-_]/)
    .some((p) => p.length >= 8 && /^[0-9a-f]+$/i.test(p) && /[0-9]/.test(p));
}

const table = {};
function rename(name, bytes) {
  const named = carriesItsHash(name) ? name : hashedName(name, bytes);
  fs.writeFileSync(path.join(folder, named), bytes);
  if (named !== name) fs.unlinkSync(path.join(folder, name));
  table[name] = named;
}

const all = walk('').filter((n) => !kKept.has(n));
// Files that name others, last: their names are rewritten to the renamed ones, relative to
// themselves (a style sheet's url()s, the web app manifest's icons).
const kNaming = [
  [/\.css$/, /url\(\s*(['"]?)([^'")]+)\1\s*\)/g, (quote, url) => 'url(' + quote + url + quote + ')'],
  [/\.webmanifest$/, /"(src)"\s*:\s*"([^"]+)"/g, (key, url) => '"' + key + '": "' + url + '"'],
];
const naming = (n) => kNaming.find(([re]) => re.test(n));
for (const name of all.filter((n) => !naming(n))) rename(name, fs.readFileSync(path.join(folder, name)));
for (const name of all.filter(naming)) {
  const [, pattern, write] = naming(name);
  const dir = path.posix.dirname(name);
  const text = fs.readFileSync(path.join(folder, name), 'utf8').replace(pattern, (whole, first, url) => {
    const target = path.posix.normalize(path.posix.join(dir, url));
    return table[target] ? write(first, path.posix.relative(dir, table[target])) : whole;
  });
  rename(name, Buffer.from(text));
}

// The build's name: the table's hash, which changes with any file.
const build = crypto.createHash('sha256').update(JSON.stringify(table)).digest('hex').slice(0, 16);
const index = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
let page = index.replace(/\b(src|href)="([^"?#:]+)"/g, (whole, attr, url) =>
  table[url] ? attr + '="' + table[url] + '"' : whole);
// The table in the head, and with it the files the title needs asked for at once, side by side
// with the page's scripts (not one after the other as the scripts come to them: on a slow line
// each wait for an answer costs as much as a hundred kilobytes). Not for ?verify=, which plays
// no game.
const kTitleNeeds = [['kv.js', 'script'], ['kv.wasm', 'fetch'], ['kv-data.json', 'fetch'],
  ['kv-data.start.bin.gz', 'fetch']].filter(([n]) => table[n]);
const head = page.indexOf('</head>');
if (head < 0) throw new Error('index.html has no </head>');
const tableScript = '<script>globalThis.KvFiles = ' + JSON.stringify(table) +
  '; globalThis.KvBuild = "' + build + '";\n' +
  'if (!/[?&]verify=/.test(location.search)) for (const [n, as] of ' + JSON.stringify(kTitleNeeds) + ') {\n' +
  '  const l = Object.assign(document.createElement("link"), { rel: "preload", href: KvFiles[n], as });\n' +
  '  if (as === "fetch") l.crossOrigin = "anonymous";\n' +
  '  document.head.appendChild(l);\n' +
  '}</script>\n';
page = page.slice(0, head) + tableScript + page.slice(head);
fs.writeFileSync(path.join(folder, 'index.html'), page);

// The service worker: its template with the build's name and files.
const template = path.join(__dirname, 'sw.js');
const offline = Object.keys(table).filter((n) => !kNotOffline.some((re) => re.test(n)));
const worker = fs.readFileSync(template, 'utf8').replace(
  /^const kBuild = .*$/m,
  'const kBuild = ' + JSON.stringify({ name: build, files: offline.map((n) => table[n]) }) + ';');
if (!worker.includes(build)) throw new Error(template + ' has no line "const kBuild = …"');
fs.writeFileSync(path.join(folder, 'sw.js'), worker);
console.log('the browser\'s folder named by content: ' + Object.keys(table).length + ' files, build ' + build);
