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
  function fit() {
    const w = screenBox.clientWidth;
    const h = screenBox.clientHeight || innerHeight;
    const k = Math.max(1, Math.floor(Math.min(w / 640, h / 480)));
    canvas.style.width = 640 * k + 'px';
    canvas.style.height = 480 * k + 'px';
  }
  addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  if (globalThis.ResizeObserver) new ResizeObserver(fit).observe(screenBox);
  fit();

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (screenBox.requestFullscreen)
      screenBox.requestFullscreen().catch(() => page.notice('The browser refused full screen here.'));
  }
  $('fullscreen').addEventListener('click', toggleFullScreen);

  // Keys meant for the page never reach the game: Alt+Enter, and typing into the page's fields.
  addEventListener(
    'keydown',
    (e) => {
      if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (!e.repeat) toggleFullScreen();
        return;
      }
      if (e.target && e.target.matches && e.target.matches('input, textarea')) e.stopImmediatePropagation();
    },
    true
  );
  addEventListener(
    'keyup',
    (e) => {
      if (e.target && e.target.matches && e.target.matches('input, textarea')) e.stopImmediatePropagation();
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
  function refreshRecorded() {
    const has = !!recorded();
    $('download').disabled = !has;
    $('send').disabled = !has || !board;
  }
  page.refreshRecorded = refreshRecorded;
  const storageSaved = page.saved;
  page.saved = function () {
    if (storageSaved) storageSaved.apply(this, arguments);
    refreshRecorded();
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

  // A board serving the page answers its health route; only then is the flight offered to it. A
  // board serves the page at /play/: elsewhere no board is asked (a static server would log a 404
  // for every load), nor with no network.
  const underBoard = location.pathname.startsWith('/play/') && navigator.onLine !== false;
  (underBoard ? fetch('/api/health', { headers: { Accept: 'application/json' } }) : Promise.reject())
    .then((r) => (r.headers.get('Content-Type') || '').includes('application/json'))
    .catch(() => false)
    .then((yes) => {
      board = yes;
      $('submit').hidden = !yes;
      refreshRecorded();
    });

  $('submit').addEventListener('submit', (e) => {
    e.preventDefault();
    const r = recorded();
    if (!r) return;
    const form = new FormData();
    form.append('name', $('name').value);
    form.append('replay', new Blob([r.bytes], { type: 'application/octet-stream' }), r.name);
    $('send').disabled = true;
    page.notice('Sending the flight to the board; it plays it again to check it…');
    fetch('/api/replays', { method: 'POST', body: form, headers: { Accept: 'application/json' } })
      .then((res) => res.json().then((j) => [res.status, j], () => [res.status, {}]))
      .then(([status, j]) => {
        const link = j.url ? { href: j.url, text: 'Its page' } : j.id ? { href: '/replays/' + j.id, text: 'Its page' } : null;
        if (status === 201)
          page.notice('On the board: ' + (j.final_score ?? '') + ' points' + (j.rank ? ', rank ' + j.rank : '') + '.', link);
        else if (status === 409) page.notice('This flight is on the board already.', link);
        else page.errorBox('The board refused the flight', (j.error || 'answer ' + status) + '.');
      })
      .catch((err) => page.errorBox('The board could not be reached', err.message))
      .finally(refreshRecorded);
  });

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
    if (params.has('replay') && !verifyUrl) replayFromAddress(params.get('replay'));
    canvas.focus();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else setTimeout(start, 0);
})();
