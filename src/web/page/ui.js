// The page around the game: the picture at a whole-number scale, full screen, the counters
// switch, the game's messages, replays opened by address, file or drop and watched with the
// theatre's keys as buttons, the player's controls.ini or display.ini brought the same ways, and
// the recorded flight downloaded or sent to the board that serves the page.
'use strict';
(function () {
  const page = (globalThis.KvPage = globalThis.KvPage || {});
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);
  // A clicked key is held until the game has read it once: the game polls key states once a
  // frame and hands over a picture each frame, so the key goes up at the next picture, and not
  // before 30 ms (over one of its 25 ms polls); without that count, for 60 ms (over two polls and
  // under the 100 ms after which a held key repeats). A machine that holds the page up between
  // two polls can still make a click count twice or not at all.
  const kTapMs = 60;
  const kShortestTapMs = 30;
  const kLongestTapMs = 250; // a screen that shows no new picture (the pause) still gets the key
  const kHudKey = 'korvanth.hudCounters';

  // --- messages ----------------------------------------------------------------------------

  function message(kind, title, text, link) {
    const box = document.createElement('div');
    box.className = 'message ' + kind;
    box.dataset.text = (title ? title + '\n' : '') + text;
    box.setAttribute('role', kind === 'error' ? 'alert' : 'status');
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.textContent = '×';
    close.title = 'Close';
    close.addEventListener('click', () => box.remove());
    box.append(close);
    if (title) {
      const strong = document.createElement('strong');
      strong.textContent = title;
      box.append(strong);
    }
    box.append(document.createTextNode(text));
    if (link) {
      box.append(document.createTextNode(' '));
      const a = document.createElement('a');
      a.href = link.href;
      a.textContent = link.text;
      box.append(a);
    }
    $('messages').append(box);
    return box;
  }
  page.notice = (text, link) => message('info', '', text, link);
  page.errorBox = (title, text) => message('error', title, String(text).replace(/\r\n/g, '\n'));
  // One line that says how a wait of the game goes, on the picture (which full screen keeps in
  // view), changed in place; null removes it.
  let progressBox = null;
  page.progress = (text) => {
    if (text === null || text === undefined) {
      if (progressBox) progressBox.remove();
      progressBox = null;
      return;
    }
    if (!progressBox || !progressBox.isConnected) {
      progressBox = message('info', '', '');
      progressBox.classList.add('progress');
      progressBox.querySelector('.close').remove();
      $('screen').append(progressBox);
    }
    progressBox.lastChild.textContent = text;
    progressBox.dataset.text = text;
  };
  page.messages = () => Array.from(document.querySelectorAll('#messages .message, #screen .message')).map((m) => m.dataset.text);

  // --- the picture ---------------------------------------------------------------------------

  const canvas = $('canvas');
  const screenBox = $('screen');
  // The room the touch controls keep beside the picture: below it upright, beside it lying.
  const kTouchBelow = 230, kTouchBeside = 360;
  // The picture's scale in device pixels to a game pixel: a whole number wherever one fits (the
  // largest; at 125 % or 150 % display scaling that is a whole number of device pixels, not of
  // CSS pixels), else, in a window smaller than the picture, the size that fits, unless a whole
  // number comes within a tenth of it.
  page.pictureScale = function (roomW, roomH, dpr) {
    const fits = Math.min(roomW / 640, roomH / 480);
    const device = fits * dpr;
    if (device >= 1 && (fits >= 1 || Math.floor(device) / device >= 0.9)) return Math.floor(device);
    return device;
  };
  function fit() {
    const w = screenBox.clientWidth;
    const h = screenBox.clientHeight || innerHeight;
    const dpr = globalThis.devicePixelRatio || 1;
    const touch = !!page.touchLayout;
    const upright = touch && h > w;
    const roomW = touch && !upright ? Math.max(w - kTouchBeside, w / 2) : w;
    const roomH = upright ? Math.max(h - kTouchBelow, h / 2) : h;
    const scale = page.pictureScale(roomW, roomH, dpr);
    // Sizes and places in whole device pixels, so that every game pixel covers the same number.
    const width = Math.round(640 * scale), height = Math.round(480 * scale);
    canvas.style.width = width / dpr + 'px';
    canvas.style.height = height / dpr + 'px';
    canvas.style.left = Math.max(0, Math.round((w * dpr - width) / 2)) / dpr + 'px';
    canvas.style.top = (upright ? 0 : Math.max(0, Math.round((h * dpr - height) / 2))) / dpr + 'px';
    canvas.classList.toggle('smooth', scale < 1);
    screenBox.classList.toggle('upright', upright);
  }
  page.fit = fit;
  addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  if (globalThis.ResizeObserver) new ResizeObserver(fit).observe(screenBox);
  fit();

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (screenBox.requestFullscreen)
      screenBox.requestFullscreen().catch(() => page.notice('The browser refused full screen here.'));
  }
  page.toggleFullScreen = toggleFullScreen;
  $('fullscreen').addEventListener('click', toggleFullScreen);

  // --- a hidden page, and the end of the game ----------------------------------------------
  // The native game plays on when its window loses the focus; a browser slows a hidden page's
  // timers down, and the game would crawl. So a hidden page holds the game still, and on its
  // return it stays held, paused, until a key or a tap: the player is never thrown back into the
  // action. The game's end (F12, QUIT) is told over the picture, and a key there plays again.
  const heldBox = $('held');
  const endedBox = $('ended');
  let holding = false;
  function audio(on) {
    const ctx = page.audioContext ? page.audioContext() : null;
    if (ctx) (on ? ctx.resume() : ctx.suspend()).catch(() => {});
  }
  function engineRuns() {
    return globalThis.KvEngine && KvEngine.screen && KvEngine.screen() > 0 && !KvEngine.ended();
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'hidden' || holding || !engineRuns()) return;
    holding = true;
    KvEngine.hold(true);
    if (KvEngine.releaseKeys) KvEngine.releaseKeys();
    audio(false);
    heldBox.hidden = false;
  });
  function goOn() {
    if (!holding || document.visibilityState === 'hidden') return;
    holding = false;
    heldBox.hidden = true;
    KvEngine.hold(false);
    audio(true);
    canvas.focus();
  }
  function playAgain() {
    if (!globalThis.KvEngine || !KvEngine.ended()) return;
    endedBox.hidden = true;
    KvEngine.playAgain();
    canvas.focus();
  }
  page.held = () => holding;
  const kModifiers = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'MetaLeft', 'MetaRight']);
  // The key that goes on or plays again is the page's: the game never sees it.
  addEventListener(
    'keydown',
    (e) => {
      const ended = !endedBox.hidden;
      if (!(holding || ended) || kModifiers.has(e.code) || e.ctrlKey || e.metaKey) return;
      if (ended && e.target && e.target.closest && e.target.closest('#side')) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (e.repeat) return;
      if (holding) goOn();
      else playAgain();
    },
    true
  );
  heldBox.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    goOn();
  });
  $('again').addEventListener('click', playAgain);
  endedBox.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    playAgain();
  });
  function watchEnd() {
    requestAnimationFrame(watchEnd);
    const ended = !!(globalThis.KvEngine && KvEngine.ended && KvEngine.ended());
    if (ended === endedBox.hidden) {
      endedBox.hidden = !ended;
      if (ended && KvEngine.releaseKeys) KvEngine.releaseKeys();
    }
  }
  requestAnimationFrame(watchEnd);

  // What the game asks keys for now (kv_web.cpp's bits); 0 before it runs.
  page.asks = () => (globalThis.KvEngine && KvEngine.asks ? KvEngine.asks() : 0);
  page.kAsk = { menu: 1, enter: 2, skip: 4, flight: 8, yesno: 16, watching: 32, paused: 64, clearing: 128 };
  // Keys meant for the page never reach the game: Alt+Enter, typing into the page's fields, Tab
  // (which moves through the page's controls, except in the theatre, where it is Fast), and Enter
  // or Space on a control that has the focus (which they work).
  function forPage(e) {
    const t = e.target;
    if (!t || !t.matches) return false;
    if (t.matches('input, textarea')) return true;
    if (e.code === 'Tab') return !(page.asks() & page.kAsk.watching) || t !== canvas && t !== document.body;
    return (e.code === 'Enter' || e.code === 'NumpadEnter' || e.code === 'Space') && t !== canvas &&
      !!t.closest('button, a, label');
  }
  addEventListener(
    'keydown',
    (e) => {
      if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (!e.repeat) toggleFullScreen();
        return;
      }
      if (forPage(e)) e.stopImmediatePropagation();
    },
    true
  );
  addEventListener(
    'keyup',
    (e) => {
      if (!forPage(e)) return;
      e.stopImmediatePropagation();
      // The key may have gone down in the game (Tab in the theatre): it goes up there too.
      if (!e.target.matches('input, textarea')) key(e.code, false);
    },
    true
  );
  // The buttons take no focus: Space and Enter stay the game's.
  for (const b of document.querySelectorAll('#side button, #side .file')) {
    b.addEventListener('mousedown', (e) => e.preventDefault());
  }

  // --- the counters --------------------------------------------------------------------------

  const counters = $('counters');
  try {
    counters.checked = localStorage.getItem(kHudKey) === 'shown';
  } catch (e) {}
  function applyCounters() {
    try {
      localStorage.setItem(kHudKey, counters.checked ? 'shown' : 'hidden');
    } catch (e) {}
    if (globalThis.KvEngine && KvEngine.setHudCounters) KvEngine.setHudCounters(counters.checked);
  }
  counters.addEventListener('change', () => {
    applyCounters();
    canvas.focus();
  });

  // --- the theatre's keys ------------------------------------------------------------------

  function key(code, down) {
    if (globalThis.KvEngine && KvEngine.key) KvEngine.key(code, down);
  }

  // One press of a key, as a player's quick tap; resolves once it is up again.
  page.tapKey = function (code) {
    const counted = globalThis.KvEngine && typeof KvEngine.presented === 'function';
    const from = counted ? KvEngine.presented() : 0;
    const started = performance.now();
    key(code, true);
    return new Promise((resolve) => {
      const check = () => {
        const waited = performance.now() - started;
        const read = counted
          ? KvEngine.presented() > from && waited >= kShortestTapMs
          : waited >= kTapMs;
        if (read || waited >= kLongestTapMs) {
          key(code, false);
          resolve();
        } else {
          setTimeout(check, 4);
        }
      };
      setTimeout(check, 4);
    });
  };
  for (const b of document.querySelectorAll('#theatre button[data-code]')) {
    const code = b.dataset.code;
    const hint = document.createElement('kbd');
    hint.textContent = b.title.replace(', held', '');
    b.append(' ', hint);
    if ('hold' in b.dataset) {
      const release = () => {
        if (!b.classList.contains('held')) return;
        b.classList.remove('held');
        key(code, false);
      };
      b.addEventListener('pointerdown', (e) => {
        b.setPointerCapture(e.pointerId);
        b.classList.add('held');
        key(code, true);
      });
      b.addEventListener('pointerup', release);
      b.addEventListener('pointercancel', release);
      b.addEventListener('lostpointercapture', release);
    } else {
      b.addEventListener('click', () => {
        b.classList.add('held');
        page.tapKey(code).then(() => b.classList.remove('held'));
      });
    }
  }

  // --- opening a replay ----------------------------------------------------------------------

  function openReplay(bytes, name) {
    if (!globalThis.KvEngine || !KvEngine.openReplay) {
      page.errorBox('KV', 'The game is not loaded: the replay cannot be played.');
      return;
    }
    try {
      KvEngine.openReplay(bytes, name);
    } catch (e) {
      page.errorBox('KV', name + ': ' + (e && e.message ? e.message : e));
    }
    canvas.focus();
  }

  function fileName(url) {
    const last = url.pathname.split('/').filter(Boolean);
    // The board names its files by the entry: /api/replays/ID/file.
    if (last.length >= 2 && last[last.length - 1] === 'file') return 'replay_w-' + last[last.length - 2] + '.kvr';
    return decodeURIComponent(last[last.length - 1] || 'replay.kvr');
  }

  function replayFromAddress(address) {
    let url;
    try {
      url = new URL(address, location.href);
    } catch (e) {
      page.errorBox('KV', 'The replay address ' + address + ' is not an address.');
      return;
    }
    if (url.origin !== location.origin) {
      page.errorBox(
        'KV',
        'The replay at ' + url.href + ' is on another site (' + url.origin + '): this page opens only replays of ' +
          location.origin + '. Download the file and open it here instead.'
      );
      return;
    }
    fetch(url.href, { credentials: 'same-origin' })
      .then((r) => {
        if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
        // The board's name for the file keeps its display mode.
        const disposition = r.headers.get('Content-Disposition') || '';
        const named = /filename="?([^";]+)"?/.exec(disposition);
        return r.arrayBuffer().then((b) => [new Uint8Array(b), named ? named[1] : fileName(url)]);
      })
      .then(([bytes, name]) => openReplay(bytes, name))
      .catch((e) => page.errorBox('KV', 'The replay ' + url.href + ' could not be fetched: ' + e.message));
  }

  // The player's own settings files: kept in the game's folder, read by the game when it starts.
  const kSettingsFiles = ['controls.ini', 'display.ini'];
  const kLargestSettingsFile = 64 * 1024; // a file of a few dozen lines; anything this large is not one

  function settingsFromFile(file, name) {
    if (file.size > kLargestSettingsFile) {
      page.errorBox('KV', file.name + ' is larger than a settings file can be (' + file.size + ' bytes): it was not kept.');
      return Promise.resolve(false);
    }
    return file.arrayBuffer().then(
      (b) => {
        const kept = !!(globalThis.KvEngine && KvEngine.writeFile && KvEngine.writeFile(name, new Uint8Array(b)));
        if (kept) page.notice(name + ' is kept in the browser: it applies from the next load of the page.');
        else page.errorBox('KV', name + ' could not be put into the game\'s folder: the game is not loaded yet.');
        return kept;
      },
      (e) => {
        page.errorBox('KV', file.name + ' could not be read: ' + e.message);
        return false;
      }
    );
  }

  // A file the player picks or drops: a replay (.kvr) to watch, or controls.ini / display.ini to
  // keep; anything else is refused.
  function openFile(file) {
    if (!file) return Promise.resolve(false);
    const lower = file.name.toLowerCase();
    if (kSettingsFiles.includes(lower)) return settingsFromFile(file, lower);
    if (!lower.endsWith('.kvr')) {
      page.errorBox(
        'KV',
        file.name + ' was not opened: the page takes a replay (.kvr), controls.ini or display.ini.'
      );
      return Promise.resolve(false);
    }
    return file.arrayBuffer().then(
      (b) => {
        openReplay(new Uint8Array(b), file.name);
        return true;
      },
      (e) => {
        page.errorBox('KV', file.name + ' could not be read: ' + e.message);
        return false;
      }
    );
  }
  for (const id of ['open', 'settings']) {
    $(id).addEventListener('change', (e) => {
      openFile(e.target.files[0]);
      e.target.value = '';
      canvas.focus();
    });
  }

  const drop = $('drop');
  let dragDepth = 0;
  const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types || []).includes('Files');
  document.addEventListener('dragenter', (e) => {
    if (!carriesFiles(e)) return;
    ++dragDepth;
    drop.hidden = false;
  });
  document.addEventListener('dragleave', () => {
    if (--dragDepth <= 0) {
      dragDepth = 0;
      drop.hidden = true;
    }
  });
  document.addEventListener('dragover', (e) => {
    if (carriesFiles(e)) e.preventDefault();
  });
  document.addEventListener('drop', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    dragDepth = 0;
    drop.hidden = true;
    openFile(e.dataTransfer.files[0]);
  });

  // --- the recorded flight: download and the board ------------------------------------------

  const kRecordings = ['replay_w.kvr', 'replay_f.kvr'];
  function recorded() {
    if (!globalThis.KvEngine || !KvEngine.readFile) return null;
    for (const name of kRecordings) {
      let bytes = null;
      try {
        bytes = KvEngine.readFile(name);
      } catch (e) {}
      if (bytes && bytes.length) return { name, bytes };
    }
    return null;
  }
  let board = false;
  let sending = false;
  function refreshRecorded() {
    const has = !!recorded();
    $('download').disabled = !has;
    $('send').disabled = !has || !board || sending || !$('name').value.trim();
  }
  page.refreshRecorded = refreshRecorded;
  $('name').addEventListener('input', refreshRecorded);

  // A flight the player left (F6 or F12) while the ship flew: the replay has no end mark, so a
  // reader plays the frames after it as flown with no key held, and ranks what that gives. Such
  // a recording is marked by its hash, so that the page can say so before it goes to a board.
  const kLeftKey = 'korvanth.leftFlight';
  function hashOf(bytes) {
    let h = 2166136261;
    for (let i = 0; i < bytes.length; ++i) h = Math.imul(h ^ bytes[i], 16777619);
    return bytes.length + ':' + (h >>> 0).toString(16);
  }
  const storageSaved = page.saved;
  page.saved = function (path) {
    if (storageSaved) storageSaved.apply(this, arguments);
    const name = String(path || '').split('/').pop();
    if (kRecordings.includes(name) && globalThis.KvEngine && KvEngine.readFile) {
      const bytes = KvEngine.readFile(name);
      try {
        if (bytes && KvEngine.flightLeft && KvEngine.flightLeft()) localStorage.setItem(kLeftKey, hashOf(bytes));
        else if (bytes && localStorage.getItem(kLeftKey) !== null) localStorage.removeItem(kLeftKey);
      } catch (e) {}
    }
    refreshRecorded();
  };
  page.flightWasLeft = function (bytes) {
    try {
      return localStorage.getItem(kLeftKey) === hashOf(bytes);
    } catch (e) {
      return false;
    }
  };

  $('download').addEventListener('click', () => {
    const r = recorded();
    if (!r) return;
    const url = URL.createObjectURL(new Blob([r.bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = r.name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  });

  // A board serving the page answers its health route; only then is the flight offered to it,
  // and the board linked. A
  // board serves the page at /play/: elsewhere no board is asked (a static server would log a 404
  // for every load), nor with no network.
  const underBoard = location.pathname.startsWith('/play/') && navigator.onLine !== false;
  (underBoard ? fetch('/api/health', { headers: { Accept: 'application/json' } }) : Promise.reject())
    .then((r) => (r.headers.get('Content-Type') || '').includes('application/json'))
    .catch(() => false)
    .then((yes) => {
      board = yes;
      $('submit').hidden = !yes;
      $('board-link').hidden = !yes;
      refreshRecorded();
    });

  // The player keys of the names this browser took on the board (given once, with a name's first
  // entry), in IndexedDB by name; every later flight under the name sends its key.
  function keyStore(mode, act) {
    return new Promise((resolve) => {
      if (!globalThis.indexedDB) return resolve(undefined);
      const open = indexedDB.open('korvanth-board-keys', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('keys');
      open.onerror = () => resolve(undefined);
      open.onsuccess = () => {
        const tx = open.result.transaction('keys', mode);
        const request = act(tx.objectStore('keys'));
        tx.oncomplete = () => resolve(request.result);
        tx.onerror = tx.onabort = () => resolve(undefined);
      };
    });
  }
  const keyFor = (name) => keyStore('readonly', (s) => s.get(name));
  const keepKey = (name, key) => keyStore('readwrite', (s) => s.put(key, name));
  page.boardKeyFor = keyFor;


  // What the board will rank, from the replay check's own play of the file (kv_replay --json).
  function rankedText(line) {
    let o = null;
    try {
      o = JSON.parse(line);
    } catch (e) {}
    if (!o || o.error || o.final_score === undefined) return 'what the board finds when it plays the file';
    const stages = o.stages || [];
    const last = stages[stages.length - 1] || {};
    return 'the play runs on to stage ' + (last.stage ?? '?') + ' and ends with ' +
      Number(o.final_score).toLocaleString('en') + ' points';
  }

  let confirmedLeft = null; // the hash of a left flight the player chose to send as it will rank
  let sendingNote = null;
  $('submit').addEventListener('submit', async (e) => {
    e.preventDefault();
    const r = recorded();
    const name = $('name').value.trim();
    if (!r || !name || sending) return;
    const hash = hashOf(r.bytes);
    if (page.flightWasLeft(r.bytes) && confirmedLeft !== hash) {
      sending = true;
      refreshRecorded();
      const check = globalThis.KvEngine && KvEngine.check ? KvEngine.check(r.bytes, r.name) : Promise.reject(new Error('no check'));
      Promise.resolve(check)
        .then(rankedText, () => 'what the board finds when it plays the file')
        .then((ranked) => {
          confirmedLeft = hash;
          page.notice(
            'This flight was left with F6 or F12 before it ended. A replay has no end mark: the board plays the ' +
              'frames after that as flown with no key held, and ranks what comes of it: ' + ranked +
              '. Press Submit again to send it as that.'
          );
          $('send').textContent = 'Submit it as that';
        })
        .finally(() => {
          sending = false;
          refreshRecorded();
        });
      return;
    }
    const form = new FormData();
    form.append('name', name);
    form.append('replay', new Blob([r.bytes], { type: 'application/octet-stream' }), r.name);
    const key = await keyFor(name);
    if (key) form.append('key', key);
    sending = true;
    refreshRecorded();
    if (sendingNote) sendingNote.remove();
    sendingNote = page.notice('Sending the flight to the board; it plays it again to check it…');
    fetch('/api/replays', { method: 'POST', body: form, headers: { Accept: 'application/json' } })
      .then((res) => res.json().then((j) => [res.status, j], () => [res.status, {}]))
      .then(async ([status, j]) => {
        if (status === 201 && j.player_key) await keepKey(name, j.player_key);
        const link = j.url ? { href: j.url, text: 'Its page' } : j.id ? { href: '/replays/' + j.id, text: 'Its page' } : null;
        if (status === 201)
          page.notice('On the board: ' + (j.final_score ?? '') + ' points' + (j.rank ? ', rank ' + j.rank : '') + '.', link);
        else if (status === 409) page.notice('This flight is on the board already.', link);
        else page.errorBox('The board refused the flight', (j.error || 'answer ' + status) + '.');
      })
      .catch((err) => page.errorBox('The board could not be reached', err.message))
      .finally(() => {
        if (sendingNote) sendingNote.remove();
        sendingNote = null;
        sending = false;
        confirmedLeft = null;
        $('send').textContent = 'Submit it to this board';
        refreshRecorded();
      });
  });

  // The page opened to watch a board's entry (its Watch link: ?replay=/api/replays/ID/file):
  // which entry it is, and the way back to its page.
  function nameWatched(address) {
    let url;
    try {
      url = new URL(address, location.href);
    } catch (e) {
      return;
    }
    const m = /^\/api\/replays\/(\d+)\/file$/.exec(url.pathname);
    if (!m || url.origin !== location.origin) return;
    const id = m[1];
    const box = $('watching');
    const say = (text) => {
      box.textContent = text + ' ';
      const a = document.createElement('a');
      a.href = '/replays/' + id;
      a.textContent = 'Its page on the board';
      box.append(a);
      box.hidden = false;
    };
    say('Watching entry ' + id + '.');
    fetch('/api/replays/' + id, { headers: { Accept: 'application/json' } })
      .then((r) => (r.ok ? r.json() : null))
      .then((j) => {
        if (j && j.name !== undefined)
          say('Watching entry ' + id + ': ' + j.name + ', ' + Number(j.final_score ?? 0).toLocaleString('en') + ' points.');
      })
      .catch(() => {});
  }

  // &at=STAGE:FRAME: the replay opened by address starts at that moment, as kv_replay --at names it.
  function watchFrom(at) {
    const m = /^([1-4]):(\d{1,9})$/.exec(String(at || '').trim());
    if (!m) {
      if (at) page.errorBox('KV', 'at=' + at + ' is not a moment: it takes STAGE:FRAME, a stage 1 to 4 and a frame from 0.');
      return;
    }
    if (globalThis.KvEngine && KvEngine.watchFrom) KvEngine.watchFrom(Number(m[1]), Number(m[2]));
  }

  // --- start ---------------------------------------------------------------------------------

  function start() {
    if (!globalThis.KvEngine) {
      page.errorBox('KV', 'The game could not be loaded (page/engine.js).');
      return;
    }
    const verifyUrl = params.get('verify');
    // The engine takes the counters' choice and offers its files once its module runs.
    Promise.resolve(KvEngine.start({ canvas, verifyUrl })).then(() => {
      if (verifyUrl) return;
      applyCounters();
      refreshRecorded();
    });
    if (params.has('replay') && !verifyUrl) {
      if (params.has('at')) watchFrom(params.get('at'));
      nameWatched(params.get('replay'));
      replayFromAddress(params.get('replay'));
    }
    canvas.focus();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else setTimeout(start, 0);
})();
