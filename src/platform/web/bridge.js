// The C++ side's calls into the page (platform/web/bridge.h), an emscripten --js-library. Each
// call of the page's scripts (globalThis.KvPage) is made only when that member is there, so the
// engine runs without them; engine.js sets the Module's own hooks (kvPresent, kvErrorBox,
// kvRefreshRate).
mergeInto(LibraryManager.library, {
  $KvBridge: {
    page: function (name) {
      var p = globalThis.KvPage;
      return p && typeof p[name] === 'function' ? p : null;
    },
    // How late the page's timers fire, learnt from the last ones (at most 2 ms): a wait asks to
    // be woken that much earlier, so that frames keep their 25 ms rather than 25 and a bit.
    late: 0,
    // A timer: the scheduler's where the browser has one (it does not stretch short delays that
    // follow each other to 4 ms, as setTimeout does), else setTimeout.
    after: function (ms, f) {
      var s = globalThis.scheduler;
      if (s && typeof s.postTask === 'function') s.postTask(f, { delay: ms });
      else setTimeout(f, ms);
    },
  },

  kv_web_present__deps: ['$KvBridge'],
  kv_web_present: function (xrgb) {
    if (Module.kvPresent) Module.kvPresent(HEAPU8.subarray(xrgb, xrgb + 640 * 480 * 4));
  },

  kv_web_sleep__deps: ['$Asyncify', '$KvBridge'],
  kv_web_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      // As the native clock does: until the millisecond tick the caller counts to.
      var now = performance.now();
      var until = Math.floor(now) + (ms > 0 ? ms : 1);
      var delay = Math.max(0, until - now - KvBridge.late);
      KvBridge.after(delay, function () {
        var late = performance.now() - now - delay;
        KvBridge.late = Math.min(2, Math.max(0, 0.8 * KvBridge.late + 0.2 * late));
        wakeUp();
      });
    });
  },

  kv_web_now: function () {
    return performance.now();
  },

  kv_web_error_box__deps: ['$KvBridge'],
  kv_web_error_box: function (title, text) {
    var t = UTF8ToString(title), m = UTF8ToString(text);
    var p = KvBridge.page('errorBox');
    if (p) p.errorBox(t, m);
    else if (Module.kvErrorBox) Module.kvErrorBox(t, m);
  },

  kv_web_effect_load__deps: ['$KvBridge'],
  kv_web_effect_load: function (slot, bytes, size) {
    var p = KvBridge.page('effectLoad');
    if (p) p.effectLoad(slot, HEAPU8.slice(bytes, bytes + size));
  },
  kv_web_sound_volumes__deps: ['$KvBridge'],
  kv_web_sound_volumes: function (music, effects) {
    var p = KvBridge.page('soundVolumes');
    if (p) p.soundVolumes(music, effects);
  },

  kv_web_effect_volume__deps: ['$KvBridge'],
  kv_web_effect_volume: function (slot, volume) {
    var p = KvBridge.page('effectVolume');
    if (p) p.effectVolume(slot, volume);
  },
  kv_web_effect_play__deps: ['$KvBridge'],
  kv_web_effect_play: function (slot, fromMs) {
    var p = KvBridge.page('effectPlay');
    if (p) p.effectPlay(slot, fromMs >>> 0);
  },

  kv_web_music_prepare__deps: ['$KvBridge'],
  kv_web_music_prepare: function (path) {
    var p = KvBridge.page('musicPrepare');
    if (p) p.musicPrepare(UTF8ToString(path));
  },
  kv_web_music_play__deps: ['$KvBridge'],
  kv_web_music_play: function (path, loop, seekMs) {
    var p = KvBridge.page('musicPlay');
    if (p) p.musicPlay(UTF8ToString(path), loop !== 0, seekMs >>> 0);
  },
  kv_web_music_seek__deps: ['$KvBridge'],
  kv_web_music_seek: function (ms) {
    var p = KvBridge.page('musicSeek');
    if (p) p.musicSeek(ms >>> 0);
  },
  kv_web_music_stop__deps: ['$KvBridge'],
  kv_web_music_stop: function () {
    var p = KvBridge.page('musicStop');
    if (p) p.musicStop();
  },
  kv_web_music_fade_out__deps: ['$KvBridge'],
  kv_web_music_fade_out: function (ms) {
    var p = KvBridge.page('musicFadeOut');
    if (p) p.musicFadeOut(ms);
  },
  kv_web_pad_read__deps: ['$KvBridge'],
  kv_web_pad_read: function (out) {
    var p = KvBridge.page('padRead');
    var r = p ? p.padRead() : null;
    if (!r) return 0;
    HEAPU32[out >> 2] = r.x >>> 0;
    HEAPU32[(out >> 2) + 1] = r.y >>> 0;
    HEAPU32[(out >> 2) + 2] = r.buttons >>> 0;
    // A device the page reads in its own order (not the standard layout) says so.
    return r.standard === false ? 2 : 1;
  },

  // Without the page's engine nothing comes later: what is there is all there is.
  kv_web_data_ready: function () {
    return Module.kvDataReady ? Module.kvDataReady() | 0 : 1;
  },

  kv_web_refresh_rate: function () {
    return Module.kvRefreshRate ? Module.kvRefreshRate() | 0 : 0;
  },
});
