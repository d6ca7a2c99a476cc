// Every golden replay played by the browser's replay check (kv_check.wasm, under node): its state
// after every frame must be the native trail's (tests/replays/*.trail), and its line kv_replay
// --json's for the same file. A few damaged files get kv_replay's own line too.
// Usage: node golden_replays.js WEB_FOLDER REPLAYS_FOLDER KV_REPLAY
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
// The folder's files are named by their content: its index.html's table gives them.
const { named } = require(path.join(__dirname, '..', '..', 'src', 'web', 'build_files.js'));
const { execFileSync } = require('child_process');

const [web, replays, kvReplayGiven] = process.argv.slice(2);
const kvReplay = path.resolve(kvReplayGiven);
let failures = 0;
function fail(text) {
  console.log('FAIL ' + text);
  failures++;
}

function nativeLine(folder, name) {
  try {
    return execFileSync(kvReplay, ['--json', name], { cwd: folder, encoding: 'utf8' }).trim();
  } catch (e) {
    return String(e.stdout).trim(); // a refused file exits with its status
  }
}

async function main() {
  globalThis.KvCheck = undefined;
  const KvCheck = require(path.resolve(named(web, 'kv_check.js')));
  const check = await KvCheck({
    wasmBinary: fs.readFileSync(named(web, 'kv_check.wasm')),
    print: () => {},
    printErr: (l) => console.log(l),
  });
  check.FS.mkdirTree('/replays');
  check.FS.chdir('/replays');
  const names = fs.readdirSync(replays).filter((n) => n.endsWith('.kvr')).sort();
  if (names.length < 10) fail('only ' + names.length + ' golden replays in ' + replays);
  let frames = 0;
  for (const name of names) {
    check.FS.writeFile(name, fs.readFileSync(path.join(replays, name)));
    const line = check.ccall('kv_check', 'string', ['string', 'number'], [name, 1]);
    const size = check._kv_check_trail_size();
    const at = check._kv_check_trail() >> 2;
    const got = check.HEAPU32.subarray(at, at + size);
    const trailBytes = fs.readFileSync(path.join(replays, name.replace(/\.kvr$/, '.trail')));
    const want = new Uint32Array(trailBytes.buffer, trailBytes.byteOffset, trailBytes.length / 4);
    let i = 0;
    while (i < got.length && i < want.length && got[i] === want[i]) i++;
    if (i !== got.length || i !== want.length)
      fail(name + ': the state differs from the native trail at frame ' + i + ' of ' + want.length +
           ' (' + got.length + ' played)');
    frames += got.length;
    const native = nativeLine(replays, name);
    if (line !== native) fail(name + ':\n  browser ' + line + '\n  native  ' + native);
    check.FS.unlink(name);
  }
  // Damaged files: the checker's own messages, as kv_replay gives them.
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'kv-web-'));
  const good = fs.readFileSync(path.join(replays, names[0]));
  const damaged = {
    'empty.kvr': Buffer.alloc(0),
    'short.kvr': good.subarray(0, good.length - 3),
    'level.kvr': Buffer.concat([good.subarray(0, 8), Buffer.alloc(good.length - 8, 0xff)]),
  };
  for (const [name, bytes] of Object.entries(damaged)) {
    fs.writeFileSync(path.join(tmp, name), bytes);
    check.FS.writeFile(name, bytes);
    const line = check.ccall('kv_check', 'string', ['string', 'number'], [name, 0]);
    const native = nativeLine(tmp, name);
    if (line !== native) fail(name + ':\n  browser ' + line + '\n  native  ' + native);
    if (!/"status":[1-9]/.test(line)) fail(name + ' was not refused: ' + line);
  }
  const missing = check.ccall('kv_check', 'string', ['string', 'number'], ['missing.kvr', 0]);
  if (missing !== nativeLine(tmp, 'missing.kvr')) fail('missing.kvr: ' + missing);
  fs.rmSync(tmp, { recursive: true });
  console.log(names.length + ' golden replays, ' + frames + ' frames compared; ' + failures +
              ' failures');
  process.exit(failures ? 1 : 0);
}
main().catch((e) => {
  console.log(e);
  process.exit(1);
});
