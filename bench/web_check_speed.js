// The replay check's speed in the browser's module (kv_check.wasm under node) against the native
// kv_replay: every golden replay played RUNS times each way, the median time of a whole pass.
// Usage: node web_check_speed.js WEB_FOLDER REPLAYS_FOLDER KV_REPLAY [RUNS]
'use strict';
const fs = require('fs');
const path = require('path');
// The folder's files are named by their content: its index.html's table gives them.
const { named } = require(path.join(__dirname, '..', 'src', 'web', 'build_files.js'));
const { execFileSync } = require('child_process');

const [web, replays, kvReplayGiven, runsGiven] = process.argv.slice(2);
const kvReplay = path.resolve(kvReplayGiven);
const runs = Number(runsGiven || 5);
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function main() {
  const KvCheck = require(path.resolve(named(web, 'kv_check.js')));
  const check = await KvCheck({
    wasmBinary: fs.readFileSync(named(web, 'kv_check.wasm')),
    print: () => {},
  });
  check.FS.mkdirTree('/replays');
  check.FS.chdir('/replays');
  const names = fs.readdirSync(replays).filter((n) => n.endsWith('.kvr')).sort();
  for (const n of names) check.FS.writeFile(n, fs.readFileSync(path.join(replays, n)));
  const wasm = [], native = [];
  let frames = 0;
  // A first pass warms the module up and counts the frames.
  for (const n of names) {
    const line = check.ccall('kv_check', 'string', ['string', 'number'], [n, 0]);
    frames += JSON.parse(line).stages.reduce((sum, stage) => sum + stage.frames, 0);
  }
  for (let r = 0; r < runs; r++) {
    let t = process.hrtime.bigint();
    for (const n of names) check.ccall('kv_check', 'string', ['string', 'number'], [n, 0]);
    wasm.push(Number(process.hrtime.bigint() - t) / 1e6);
    // One file at a time, as the module checks them.
    t = process.hrtime.bigint();
    execFileSync(kvReplay, ['-j1', ...names], { cwd: replays });
    native.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  const w = median(wasm), n = median(native);
  console.log(`replay check, ${names.length} golden replays, ${frames} frames, median of ${runs}:`);
  console.log(`  browser module (node): ${w.toFixed(0)} ms (${(frames / w).toFixed(0)} frames/ms)`);
  console.log(`  native kv_replay:      ${n.toFixed(0)} ms (${(frames / n).toFixed(0)} frames/ms)`);
  console.log(`  speed against native:  ${(n / w).toFixed(2)}x`);
}
main();
