// The game's own files in the browser: its folder inside the module lives in IndexedDB (IDBFS),
// read in before the game starts and written out each time the game has finished writing a file
// (KvPage.saved, after the rename that ends every safe write), so config.dat, highscore.dat,
// display.ini, controls.ini and the replays keep the very bytes they have on disk and outlive a
// reload.
//
// A browser that keeps nothing (a private window, storage switched off, a full quota) leaves the
// files in memory: the game plays on as usual, and the page says once that nothing will be kept.
'use strict';
(function () {
  const page = (globalThis.KvPage = globalThis.KvPage || {});
  const kGameFolder = '/home/web_user/.local/share/korvanth';

  const state = {
    module: null,
    mounted: false,
    refused: false,
    told: false,
    writing: false, // a write to IndexedDB is on its way
    again: false, // another file was saved meanwhile
    writes: 0, // finished writes, for the tests
    waiters: [],
  };
  page.storage = state;
  page.gameFolder = kGameFolder;

  function refuse(why) {
    state.refused = true;
    if (state.told) return;
    state.told = true;
    if (page.notice)
      page.notice(
        'This browser keeps nothing for this page' +
          (why ? ' (' + why + ')' : '') +
          ': the game plays, but its settings, high scores and replays will be lost when the page is closed.'
      );
  }

  function reason(error) {
    if (!error) return '';
    if (error.name === 'QuotaExceededError') return 'its storage is full';
    return String(error.message || error.name || error).slice(0, 120);
  }

  // Called by the engine's loader in preRun: the folder is mounted and read in before main.
  page.preRun = function (module) {
    state.module = module;
    const FS = module.FS;
    try {
      FS.mkdirTree(kGameFolder);
    } catch (e) {}
    const IDBFS = module.IDBFS || (FS.filesystems && FS.filesystems.IDBFS);
    let hasDatabase = false;
    try {
      hasDatabase = !!globalThis.indexedDB; // a browser may refuse even the look
    } catch (e) {}
    if (!IDBFS || !hasDatabase) {
      refuse('no IndexedDB');
      return;
    }
    try {
      FS.mount(IDBFS, {}, kGameFolder);
    } catch (e) {
      refuse(reason(e));
      return;
    }
    state.mounted = true;
    module.addRunDependency('kv-storage');
    let done = false;
    const finish = (error) => {
      if (done) return;
      done = true;
      if (error) refuse(reason(error));
      module.removeRunDependency('kv-storage');
    };
    // A browser that neither answers nor fails must not keep the game from starting.
    setTimeout(() => finish(new Error('IndexedDB does not answer')), 5000);
    try {
      FS.syncfs(true, finish);
    } catch (e) {
      finish(e);
    }
  };

  function write() {
    if (!state.mounted || state.refused) return;
    if (state.writing) {
      state.again = true;
      return;
    }
    state.writing = true;
    state.again = false;
    try {
      state.module.FS.syncfs(false, (error) => {
        state.writing = false;
        ++state.writes;
        if (error) refuse(reason(error));
        if (state.again) write();
        else for (const w of state.waiters.splice(0)) w();
      });
    } catch (e) {
      state.writing = false;
      refuse(reason(e));
    }
  }

  page.saved = function () {
    write();
  };

  page.storageRefused = function () {
    return state.refused;
  };

  // Resolves once every file saved so far is in IndexedDB (tests, and before a reload).
  page.storageSettled = function () {
    if (!state.writing || state.refused) return Promise.resolve(!state.refused);
    return new Promise((resolve) => state.waiters.push(() => resolve(!state.refused))).then(() => !state.refused);
  };

  // Asks the browser not to evict the game's files under storage pressure; it may say no.
  if (globalThis.navigator && navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().catch(() => {});
  }
})();
