// The engine on the page: loads the game's module (kv.js, kv.wasm) and its data (the pictures
// only a flight draws once the title is up), puts its pictures on the canvas at the display's
// refresh, forwards the page's keys, and in verify mode (?verify=URL) plays a replay with the replay check's module (kv_check.js) and writes
// kv_replay --json's line for it into <pre id="outcome">.
'use strict';
(function () {
  const kGameFolder = '/home/web_user/.local/share/korvanth/';
  const kWidth = 640, kHeight = 480;
  let module = null;       // the game's module once loaded
  let openQueue = [];      // replays opened before it was
  let canvas = null, present = null;
  let refreshRate = 0;
  let presented = 0;       // pictures the game has handed over
  let pictureAt = -1;      // where in the module's memory they lie (its back buffer)
  // A file of the build by its plain name: the build names files by their content, and
  // index.html carries the table (KvFiles, from hash_names.js); a folder without it, its plain name.
  const file = (name) => (globalThis.KvFiles && globalThis.KvFiles[name]) || name;

  // The game's message, in the page when the page's own scripts do not show it.
  function showMessage(title, text) {
    let box = document.getElementById('kv-message');
    if (!box) {
      box = document.createElement('pre');
      box.id = 'kv-message';
      box.style.cssText = 'position:fixed;left:0;right:0;top:0;margin:0;padding:8px;' +
        'white-space:pre-wrap;color:#fff;background:#600;font:14px monospace;z-index:10;';
      document.body.appendChild(box);
    }
    box.textContent = (box.textContent ? box.textContent + '\n' : '') + title + ': ' + text;
  }
  function errorBox(title, text) {
    const page = globalThis.KvPage;
    if (page && typeof page.errorBox === 'function') page.errorBox(title, text);
    else showMessage(title, text);
  }

  // The largest whole multiple of 640 x 480 that fits the canvas's container, pixels kept sharp.
  function fitCanvas() {
    const page = globalThis.KvPage;
    if (page && typeof page.fit === 'function') return page.fit();
    const holder = canvas.parentNode === document.body ? window : canvas.parentNode;
    const w = holder === window ? window.innerWidth : holder.clientWidth;
    const h = holder === window ? window.innerHeight : holder.clientHeight;
    const scale = Math.max(1, Math.floor(Math.min(w / kWidth, (h || window.innerHeight) / kHeight)));
    canvas.style.width = kWidth * scale + 'px';
    canvas.style.height = kHeight * scale + 'px';
  }

  // The game's pictures on the canvas. The engine hands over its back buffer as it lies (a
  // 0x00RRGGBB word a pixel: blue, green, red, a spare byte); the page copies it out at once (the
  // game draws its next picture there). Where the canvas can be handed to a worker, the worker
  // makes the words RGBA and puts them on the canvas, which then goes to the screen without the
  // page's main thread; else the page does the same itself at the next refresh.
  const kPixels = kWidth * kHeight;
  // Makes the engine's words RGBA where they lie (`place`, which `rgba` then reads): with
  // WebAssembly's SIMD a module of one loop swizzles 4 pixels at a time to red, green, blue and
  // sets their alpha, else it goes a word at a time. Its source also runs in the painter worker.
  function rgbaMaker(pixels) {
    const bytes = pixels * 4;
    const splat = (four) => [].concat(four, four, four, four);
    const body = [1, 1, 0x7f, 0x03, 0x40, 0x20, 1, 0x20, 1, 0xfd, 0, 4, 0, // loop: at i, load 16 bytes
      0xfd, 0x0c, 2, 1, 0, 0x80, 6, 5, 4, 0x80, 10, 9, 8, 0x80, 14, 13, 12, 0x80, 0xfd, 0x0e, // swizzle
      0xfd, 0x0c].concat(splat([0, 0, 0, 255]), [0xfd, 0x50, 0xfd, 0x0b, 4, 0, // or alpha, store at i
      0x20, 1, 0x41, 0x10, 0x6a, 0x22, 1, 0x20, 0, 0x49, 0x0d, 0, 0x0b, 0x0b]); // i += 16 while < n
    const module = [0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1, 5, 1, 0x60, 1, 0x7f, 0, 3, 2, 1, 0,
      5, 3, 1, 0, Math.ceil(bytes / 65536), 7, 9, 2, 1, 0x6d, 2, 0, 1, 0x63, 0, 0,
      10, body.length + 2, 1, body.length].concat(body);
    try {
      const m = new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array(module))).exports;
      return { place: new Uint8Array(m.m.buffer, 0, bytes), rgba: new Uint8ClampedArray(m.m.buffer, 0, bytes),
        convert: () => m.c(bytes) };
    } catch (e) {
      const place = new Uint8Array(bytes), words = new Uint32Array(place.buffer);
      return { place, rgba: new Uint8ClampedArray(place.buffer), convert() {
        for (let i = 0; i < words.length; ++i) {
          const p = words[i];
          words[i] = 0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff);
        }
      } };
    }
  }
  const kPainter = '(' + function (rgbaMaker, width, height) {
    const maker = rgbaMaker(width * height);
    const picture = new ImageData(maker.rgba, width, height);
    let context = null;
    onmessage = (e) => {
      if (e.data.canvas) {
        context = e.data.canvas.getContext('2d', { alpha: false });
        return;
      }
      maker.place.set(new Uint8Array(e.data));
      maker.convert();
      context.putImageData(picture, 0, 0);
      postMessage(e.data, [e.data]);
    };
  } + ')(' + rgbaMaker + ', ' + kWidth + ', ' + kHeight + ');';
  function workerPresenter(c, shown) {
    if (typeof c.transferControlToOffscreen !== 'function' || typeof Worker !== 'function') return null;
    let worker = null;
    try {
      const url = URL.createObjectURL(new Blob([kPainter], { type: 'text/javascript' }));
      worker = new Worker(url);
      URL.revokeObjectURL(url);
      const offscreen = c.transferControlToOffscreen();
      worker.postMessage({ canvas: offscreen }, [offscreen]);
    } catch (e) {
      if (worker) worker.terminate();
      return null;
    }
    // A few pictures may be on their way; past that the newest waits for the first back.
    const free = [];
    let made = 0, waiting = null, waits = false;
    function send(bytes) {
      let buffer = free.pop();
      if (!buffer && made < 3) {
        buffer = new ArrayBuffer(kPixels * 4);
        ++made;
      }
      if (!buffer) {
        waiting = waiting || new Uint8Array(kPixels * 4);
        waiting.set(bytes);
        waits = true;
        return;
      }
      new Uint8Array(buffer).set(bytes);
      worker.postMessage(buffer, [buffer]);
    }
    worker.onerror = (e) => console.warn('the painter: ' + (e.message || 'failed'));
    worker.onmessage = (e) => {
      if (shown) {
        shown();
        shown = null;
      }
      free.push(e.data);
      if (waits) {
        waits = false;
        send(waiting);
      }
    };
    return send;
  }
  function plainPresenter(c, shown) {
    const context = c.getContext('2d', { alpha: false });
    const maker = rgbaMaker(kPixels);
    const picture = new ImageData(maker.rgba, kWidth, kHeight);
    let due = false;
    return (bytes) => {
      maker.place.set(bytes);
      maker.convert();
      if (due) return;
      due = true;
      requestAnimationFrame(() => {
        due = false;
        context.putImageData(picture, 0, 0);
        if (shown) {
        shown();
        shown = null;
      }
      });
    };
  }

  // The display's refresh rate, measured over 60 refreshes now and then (every refresh asked for
  // would keep the page drawing 60 times a second for nothing).
  function measureRefresh() {
    const times = [];
    function frame(t) {
      times.push(t);
      if (times.length < 61) {
        requestAnimationFrame(frame);
        return;
      }
      const gaps = times.slice(1).map((v, i) => v - times[i]).sort((a, b) => a - b);
      refreshRate = Math.round(1000 / gaps[30]);
      setTimeout(measureRefresh, 10000);
    }
    requestAnimationFrame(frame);
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error(src + ' could not be loaded'));
      document.head.appendChild(s);
    });
  }

  async function fetchBytes(url) {
    const answer = await fetch(url);
    if (!answer.ok) throw new Error(url + ': ' + answer.status + ' ' + answer.statusText);
    return new Uint8Array(await answer.arrayBuffer());
  }

  // The data, packed by pack_data.js in two packs: the one the game starts from, and the pictures
  // only a flight draws, fetched once the title is up (or at once when a flight is asked for
  // first). Each pack gzipped when the browser can unpack it, else plain.
  //
  // The later pack comes while the game runs: it is unpacked by a worker where the page can make
  // one (the unpacking would hold the game's frames up for a third of a second) and its files are
  // written one a turn.
  const kUnpacker = "onmessage = (e) => new Response(new Blob([e.data]).stream()" +
    ".pipeThrough(new DecompressionStream('gzip'))).arrayBuffer()" +
    '.then((b) => postMessage(b, [b]), (x) => postMessage(String(x)));';
  function unpackAside(packed) {
    return new Promise((resolve, reject) => {
      const url = URL.createObjectURL(new Blob([kUnpacker], { type: 'text/javascript' }));
      const worker = new Worker(url);
      URL.revokeObjectURL(url);
      worker.onmessage = (e) => {
        worker.terminate();
        if (e.data instanceof ArrayBuffer) resolve(new Uint8Array(e.data));
        else reject(new Error(e.data));
      };
      worker.onerror = (e) => {
        worker.terminate();
        reject(new Error(e.message || 'the unpacking failed'));
      };
      worker.postMessage(packed.buffer, [packed.buffer]);
    });
  }

  async function fetchPack(pack, { progress, aside } = {}) {
    let bytes = null;
    if (typeof DecompressionStream === 'function') {
      try {
        const answer = await fetch(file(pack.name + '.bin.gz'));
        if (answer.ok) {
          const total = Number(answer.headers.get('Content-Length')) || 0;
          let got = 0;
          const counted = answer.body.pipeThrough(new TransformStream({
            transform(chunk, out) {
              got += chunk.length;
              if (progress && total) progress(Math.min(1, got / total));
              out.enqueue(chunk);
            },
          }));
          if (aside && typeof Worker === 'function') {
            bytes = await unpackAside(new Uint8Array(await new Response(counted).arrayBuffer()));
          } else {
            const stream = counted.pipeThrough(new DecompressionStream('gzip'));
            bytes = new Uint8Array(await new Response(stream).arrayBuffer());
          }
        }
      } catch (e) {
        console.warn(pack.name + '.bin.gz: ' + e);
        bytes = null;
      }
    }
    if (!bytes || bytes.length !== pack.size) bytes = await fetchBytes(file(pack.name + '.bin'));
    return bytes;
  }

  // Puts the files of pack `index` into the program's folder of the module's file system.
  function packFiles(table, index) {
    return table.files.filter((f) => f.pack === index);
  }
  function writeFile(FS, f, bytes) {
    const at = '/kv/' + f.name;
    FS.mkdirTree(at.substring(0, at.lastIndexOf('/')));
    FS.writeFile(at, bytes.subarray(f.offset, f.offset + f.size));
  }
  function writePack(FS, table, index, bytes) {
    for (const f of packFiles(table, index)) writeFile(FS, f, bytes);
  }
  // The same, one file a turn of the page, while the game runs.
  async function writePackByTurns(FS, table, index, bytes) {
    for (const f of packFiles(table, index)) {
      writeFile(FS, f, bytes);
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }

  // The later pack: 0 while it is coming (or not yet asked for), 1 once its files are written,
  // -1 when it could not be had (the game then names the file it misses).
  const later = { table: null, state: 0, started: false, waiting: false, share: 0 };
  // Settled once the flights' pictures are in (or cannot be had): the music waits for it, so that
  // on a slow line a take-off is not held up by the pieces of the screens around it.
  let picturesSettled;
  const page = (globalThis.KvPage = globalThis.KvPage || {});
  page.picturesIn = new Promise((resolve) => (picturesSettled = resolve));
  function laterProgress() {
    const page = globalThis.KvPage;
    if (!page || typeof page.progress !== 'function') return;
    if (later.waiting && later.state === 0)
      page.progress('Loading the pictures… ' + Math.floor(later.share * 100) + ' % (Esc: back to the launch pad)');
    else page.progress(null);
  }
  function fetchLater() {
    if (later.started || !later.table) return;
    later.started = true;
    const progress = (share) => {
      later.share = share;
      if (later.waiting) laterProgress();
    };
    fetchPack(later.table.packs[1], { progress, aside: true })
      .then((bytes) => writePackByTurns(module.FS, later.table, 1, bytes))
      .then(() => {
        later.state = 1;
        keepOffline();
      }, (e) => {
        console.warn(String(e && e.message ? e.message : e));
        later.state = -1;
      })
      .finally(() => {
        laterProgress();
        picturesSettled();
      });
  }
  // The service worker (sw.js, written with the build by hash_names.js) keeps the build for playing
  // offline. It is asked for a while after the flights' pictures are in, so that on a first visit
  // its work (most files come from the browser's cache, the rest of the music from the network)
  // never stands in the way of the game's fetches, nor of the reading of the pictures.
  const kKeepOfflineAfterMs = 5000;
  function keepOffline() {
    if (!globalThis.KvBuild || !navigator.serviceWorker || location.protocol === 'file:') return;
    setTimeout(() => {
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('sw.js: ' + e));
    }, kKeepOfflineAfterMs);
  }
  // The game asks while it waits for the pictures: the wait is shown, and the pack fetched now if
  // the title has not asked for it yet.
  // The game asks every 25 ms while it waits: once it asks no more, the wait was given up.
  let notAsked = 0;
  function laterAsked() {
    fetchLater();
    if (later.state === 0 && !later.waiting) {
      later.waiting = true;
      laterProgress();
    }
    clearTimeout(notAsked);
    if (later.state === 0) {
      notAsked = setTimeout(() => {
        later.waiting = false;
        laterProgress();
      }, 300);
    }
    return later.state;
  }

  // Persist the game's folder after each safe write (its rename) and each removal there.
  function watchSaves(FS) {
    for (const name of ['rename', 'unlink']) {
      const original = FS[name];
      FS[name] = function (a, b) {
        const result = original.apply(this, arguments);
        const p = String(name === 'rename' ? b : a);
        const page = globalThis.KvPage;
        if (p.startsWith(kGameFolder) && page && typeof page.saved === 'function') page.saved(p);
        return result;
      };
    }
  }

  // Calls an export of the game's module with a string. Made directly, not through ccall, which
  // answers with a promise while the game waits in a sleep (every call between its frames).
  function callWithString(name, text, ...more) {
    const size = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(text, at, size);
    try {
      return module['_' + name](at, ...more);
    } finally {
      module._free(at);
    }
  }

  let watchFromAt = null; // [stage, frame] where the next replay opened starts
  function openNow(bytes, name) {
    const FS = module.FS;
    if (watchFromAt) module._kv_watch_from(watchFromAt[0], watchFromAt[1]);
    watchFromAt = null;
    const folder = '/tmp/opened/';
    FS.mkdirTree(folder);
    const safe = String(name || 'replay.kvr').replace(/[\/\0]/g, '_');
    FS.writeFile(folder + safe, bytes);
    return callWithString('kv_open_replay', folder + safe);
  }

  async function startGame() {
    const table = JSON.parse(new TextDecoder().decode(await fetchBytes(file('kv-data.json'))));
    const bytes = await fetchPack(table.packs[0]);
    later.table = table;
    await loadScript(file('kv.js'));
    canvas.width = kWidth;
    canvas.height = kHeight;
    fitCanvas();
    window.addEventListener('resize', fitCanvas);
    measureRefresh();
    module = await KvGame({
      noInitialRun: true,
      canvas,
      locateFile: file,
      print: (line) => console.log(line),
      printErr: (line) => console.warn(line),
      kvPresent: (xrgb) => {
        present(xrgb);
        ++presented;
        pictureAt = xrgb.byteOffset;
      },
      kvErrorBox: showMessage,
      kvRefreshRate: () => refreshRate,
      kvDataReady: laterAsked,
      preRun: [
        function (m) {
          const FS = m.FS;
          writePack(FS, table, 0, bytes);
          FS.mkdirTree(kGameFolder);
          watchSaves(FS);
          // The page's storage mounts and loads the game's folder here, before main runs
          // (KvPage.preRun(module), holding the start with module.addRunDependency meanwhile).
          const page = globalThis.KvPage;
          if (page && typeof page.preRun === 'function') page.preRun(m);
        },
      ],
    });
    // The painter starts once the module is compiled, not beside it. The refresh after the one
    // that first showed a picture (the title) starts the later pack's fetch.
    const shown = () => requestAnimationFrame(() => requestAnimationFrame(fetchLater));
    present = workerPresenter(canvas, shown) || plainPresenter(canvas, shown);
    for (const [b, n] of openQueue) openNow(b, n);
    openQueue = [];
    module.callMain([]);
  }

  // The replay check's module, loaded once, working in its /replays folder.
  let checking = null;
  function checker() {
    if (!checking) {
      checking = loadScript(file('kv_check.js'))
        .then(() => KvCheck({ print: () => {}, printErr: (l) => console.warn(l), locateFile: file }))
        .then((check) => {
          check.FS.mkdirTree('/replays');
          check.FS.chdir('/replays');
          return check;
        });
      checking.catch(() => (checking = null));
    }
    return checking;
  }

  // kv_replay --json's line for the replay at `url`, from the replay check's module.
  async function verify(url) {
    const out = document.getElementById('outcome') || document.body.appendChild(
      Object.assign(document.createElement('pre'), { id: 'outcome' }));
    const name = decodeURIComponent(new URL(url, location.href).pathname.split('/').pop()) || 'replay.kvr';
    let bytes = null;
    try {
      bytes = await fetchBytes(url);
    } catch (e) {
      console.warn(String(e));
    }
    const check = await checker();
    if (bytes) check.FS.writeFile(name, bytes);
    const started = performance.now();
    const line = check.ccall('kv_check', 'string', ['string', 'number'], [name, 0]);
    out.dataset.ms = String(performance.now() - started);
    out.textContent = line;
    return line;
  }

  globalThis.KvEngine = {
    start({ canvas: c, verifyUrl } = {}) {
      canvas = c || document.querySelector('canvas');
      const job = verifyUrl ? verify(verifyUrl) : startGame();
      return job.catch((e) => errorBox('KV', String(e && e.message ? e.message : e)));
    },
    key(code, down) {
      if (module) callWithString('kv_key', String(code), down ? 1 : 0);
    },
    openReplay(bytes, name) {
      if (!module) {
        openQueue.push([bytes, name]);
        return 0;
      }
      return openNow(bytes, name);
    },
    readFile(name) {
      try {
        return module ? module.FS.readFile(kGameFolder + name) : null;
      } catch (e) {
        return null;
      }
    },
    // Puts a file into the game's folder (a controls.ini or display.ini the player brings), as
    // the game writes its own: whole, then renamed into place, which has the page keep it. The
    // game reads those files when it starts: they apply from the next load. -> bool.
    writeFile(name, bytes) {
      const safe = String(name);
      if (!module || !safe || /[\/\0]/.test(safe) || safe.startsWith('.')) return false;
      try {
        module.FS.writeFile(kGameFolder + safe + '.new', bytes);
        module.FS.rename(kGameFolder + safe + '.new', kGameFolder + safe);
        return true;
      } catch (e) {
        return false;
      }
    },
    setHudCounters(shown) {
      if (module) module._kv_set_hud_counters(shown ? 1 : 0);
    },
    screen() {
      return module ? module._kv_screen() : 0;
    },
    // What the game takes keys for now (bits, kv_web.cpp's Asks); 0 before it runs.
    asks() {
      return module ? module._kv_asks() : 0;
    },
    // The game has ended (F12 or QUIT); playAgain() starts it again.
    ended() {
      return !!module && module._kv_ended() !== 0;
    },
    playAgain() {
      if (module) module._kv_play_again();
    },
    releaseKeys() {
      if (module) module._kv_release_keys();
    },
    // While held, the game waits at its next turn (the page is hidden, or waits for the player).
    hold(held) {
      if (module) module._kv_hold(held ? 1 : 0);
    },
    // The ship's centre in the picture's pixels, {x, y}.
    ship() {
      if (!module) return null;
      const v = module._kv_ship();
      return { x: v >>> 16, y: v & 0xffff };
    },
    // The stage and frame the play stands at, [stage, frame] (for tests).
    moment() {
      if (!module) return null;
      const v = module._kv_moment();
      return [v >>> 24, v & 0xffffff];
    },
    // The flight whose recording is being saved was left (F6, F12) while the ship flew.
    flightLeft() {
      return !!module && module._kv_flight_left() !== 0;
    },
    // The next replay opened starts at this moment of its play (kv_replay --at's STAGE:FRAME).
    watchFrom(stage, frame) {
      watchFromAt = [stage | 0, frame | 0];
    },
    // kv_replay --json's line for a replay file's bytes, from the replay check's module.
    async check(bytes, name) {
      const check = await checker();
      const file = String(name || 'replay_w.kvr').replace(/[\/\0]/g, '_');
      check.FS.writeFile(file, bytes);
      try {
        return check.ccall('kv_check', 'string', ['string', 'number'], [file, 0]);
      } finally {
        check.FS.unlink(file);
      }
    },
    // Pictures the game has drawn so far (40 a second while it runs at its pace): for tests and
    // benchmarks.
    presented() {
      return presented;
    },
    // The game's back buffer as it lies now (blue, green, red and a spare byte a pixel), which
    // after its last picture is that picture until it draws the next: for tests.
    picture() {
      return module && pictureAt >= 0 ? module.HEAPU8.slice(pictureAt, pictureAt + kPixels * 4) : null;
    },
  };

  // The page's own keys, forwarded; the browser keeps only its reload, full screen and tools.
  const kBrowserKeys = new Set(['F5', 'F11']);
  function onKey(e, down) {
    if (e.ctrlKey || e.metaKey || kBrowserKeys.has(e.code)) return;
    if (e.target && (e.target.tagName === 'INPUT' || e.target.tagName === 'TEXTAREA')) return;
    e.preventDefault();
    if (!e.repeat || !down) KvEngine.key(e.code, down);
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));
  window.addEventListener('blur', () => {
    if (module) module._kv_release_keys();
  });
})();
