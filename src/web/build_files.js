// The browser's folder names its files by their content (hash_names.js); its index.html carries
// the table. For the tests and benchmarks that want a file by its plain name:
//   node build_files.js WEB NAME...     prints each file's path in WEB (kv_check.wasm -> WEB/kv_check.<hash>.wasm)
//   node build_files.js --plain WEB     renames WEB's files back to their plain names, in place,
//                                       index.html with them (a copy that a test changes or that
//                                       its own page loads script by script)
// and, required: files(web) -> the table, named(web, name) -> the path.
'use strict';
const fs = require('fs');
const path = require('path');

function files(web) {
  const m = /globalThis\.KvFiles = (\{.*?\});/.exec(fs.readFileSync(path.join(web, 'index.html'), 'utf8'));
  return m ? JSON.parse(m[1]) : {};
}

function named(web, name) {
  return path.join(web, files(web)[name] || name);
}

module.exports = { files, named };

if (require.main === module) {
  const args = process.argv.slice(2);
  if (args[0] === '--plain' && args.length === 2) {
    const web = args[1];
    const index = path.join(web, 'index.html');
    let page = fs.readFileSync(index, 'utf8').replace(/<script>globalThis\.KvFiles = [^]*?<\/script>\n?/, '');
    const table = Object.entries(files(web)).filter(([plain, hashed]) => plain !== hashed);
    for (const [plain, hashed] of table) {
      fs.renameSync(path.join(web, hashed), path.join(web, plain));
      page = page.split('"' + hashed + '"').join('"' + plain + '"');
    }
    fs.writeFileSync(index, page);
    // The files that name others (style sheets, the manifest) by their names relative to them.
    for (const [plain] of table.filter(([p]) => /\.(css|webmanifest)$/.test(p))) {
      let text = fs.readFileSync(path.join(web, plain), 'utf8');
      for (const [p, h] of table) text = text.split(path.basename(h)).join(path.basename(p));
      fs.writeFileSync(path.join(web, plain), text);
    }
  } else if (args.length >= 2 && args[0] !== '--plain') {
    for (const name of args.slice(1)) console.log(named(args[0], name));
  } else {
    console.error('usage: node build_files.js WEB NAME... | --plain WEB');
    process.exit(2);
  }
}
