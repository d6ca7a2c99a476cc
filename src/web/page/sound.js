// The game's sound through Web Audio: the six effect slots and the music.
//
// The effects are decoded once, when the game loads them. The music was rendered ahead by the
// game's own synthesizer settings (kv_web_music): one Ogg Vorbis file a piece, holding the first
// two passes, the going round already faded, and the played-once ending; music/pieces.json says
// where each lies. A piece is fetched when the game first names it (MTPrepare names the next one
// early), never all up front, and only the last few decoded pieces are kept.
//
// Whether the music plays (MTIsPlay) is kept by the clock, as the native sound library keeps it,
// never by what the browser has fetched: a piece that arrives late starts at the place the clock
// says it has reached, so a piece played once still ends when the game expects it to.
'use strict';
(function () {
  const page = (globalThis.KvPage = globalThis.KvPage || {});
  const kSlots = 6;
  const kMixerFull = 128; // the mixer's full volume; the slot volume 0..100 is put on it
  const kWaveChunkVolume = 85; // the waves' share beside the music, as the native mix has it
  const kKeptPieces = 2; // decoded pieces kept (each some tens of MB as floats)

  let ctx = null;
  let out = null; // every sound goes through here: a limiter on the finished mix
  const slots = []; // {buffer, gain, source}
  for (let i = 0; i < kSlots; ++i) slots.push({ buffer: null, gain: null, volume: 100, source: null });

  function context() {
    if (ctx) return ctx;
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context) return null;
    try {
      ctx = new Context({ sampleRate: 44100, latencyHint: 'interactive' });
    } catch (e) {
      ctx = new Context();
    }
    // The native mix is limited just under full scale rather than cut; a hard, quick compressor
    // does the same here.
    out = ctx.createDynamicsCompressor();
    out.threshold.value = -0.5;
    out.knee.value = 0;
    out.ratio.value = 20;
    out.attack.value = 0.001;
    out.release.value = 0.15;
    out.connect(ctx.destination);
    for (const s of slots) {
      s.gain = ctx.createGain();
      s.gain.gain.value = waveGain(s.volume);
      s.gain.connect(out);
    }
    return ctx;
  }

  // The browser starts sound only after a gesture: the first key or click resumes it.
  function resume() {
    if (ctx && ctx.state === 'suspended') ctx.resume().catch(() => {});
  }
  for (const type of ['keydown', 'pointerdown', 'touchstart']) {
    globalThis.addEventListener(type, resume, { capture: true, passive: true });
  }

  // The player's volumes of display.ini (music_volume, effects_volume: 0..100), as the game's own
  // reader took them: the engine tells them once, before its first sound. Without it (a page
  // driven by itself) both stay at 100.
  const volumes = { music: 100, effects: 100 };
  function level(value) {
    const v = Number(value);
    return Number.isFinite(v) ? Math.min(Math.max(Math.round(v), 0), 100) : 100;
  }
  page.soundVolumes = function (musicVolume, effectsVolume) {
    volumes.music = level(musicVolume);
    volumes.effects = level(effectsVolume);
    for (const s of slots) if (s.gain) s.gain.gain.value = waveGain(s.volume);
    if (music.gain && ctx && !music.fading) music.gain.gain.value = volumes.music / 100;
  };
  page.soundVolumesInForce = () => ({ music: volumes.music, effects: volumes.effects });

  function waveGain(volume) {
    const v = Math.min(Math.max(volume | 0, 0), 100);
    const mixer = Math.floor((v * kMixerFull) / 100);
    const chunk = Math.floor((kWaveChunkVolume * volumes.effects) / 100);
    return (mixer * chunk) / (kMixerFull * kMixerFull);
  }

  // --- effects ------------------------------------------------------------------------------

  page.effectLoad = function (slot, bytes) {
    const s = slots[slot - 1];
    if (!s || !context()) return;
    s.gain.gain.value = waveGain(s.volume);
    // The engine's memory may move or be reused: the decoder gets a copy of its own.
    const copy = new Uint8Array(bytes).buffer;
    s.buffer = null;
    ctx.decodeAudioData(copy).then(
      (buffer) => {
        s.buffer = buffer;
      },
      () => {
        s.buffer = null; // the engine checked the file; a wave the browser cannot decode is silent
      }
    );
  };

  page.effectVolume = function (slot, volume) {
    const s = slots[slot - 1];
    if (!s) return;
    s.volume = volume;
    if (s.gain) s.gain.gain.value = waveGain(volume);
  };

  // Each slot plays one sound at a time: playing it again starts it afresh.
  page.effectPlay = function (slot, fromMs) {
    const s = slots[slot - 1];
    if (!s || !s.buffer || !ctx) return;
    const offset = (fromMs || 0) / 1000;
    if (offset >= s.buffer.duration) return;
    if (s.source) {
      try {
        s.source.stop();
      } catch (e) {}
    }
    const source = ctx.createBufferSource();
    source.buffer = s.buffer;
    source.connect(s.gain);
    source.onended = () => {
      if (s.source === source) s.source = null;
    };
    source.start(0, offset);
    s.source = source;
  };

  // --- music --------------------------------------------------------------------------------

  const music = {
    manifest: null, // pieces.json, once read
    manifestWanted: null,
    bytes: new Map(), // name -> Promise<ArrayBuffer>: fetched once
    decoded: new Map(), // name -> Promise<AudioBuffer>, the most recent last
    // The game's view, as the native library keeps it.
    name: null,
    info: null,
    playing: false,
    looping: false,
    startedAt: 0, // performance.now() of the piece's (virtual) start
    fading: false,
    fadeStart: 0,
    fadeEndsAt: 0,
    serial: 0, // one more for every start and stop: a late piece checks it is still wanted
    source: null,
    tail: null, // the played-once ending, a second source
    gain: null,
  };
  page.music = music; // for the tests and the benchmarks

  function pieceName(path) {
    const slash = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.slice(slash + 1);
  }

  // A file of the build by its plain name (index.html's table: the build names files by content).
  const file = (name) => (globalThis.KvFiles && globalThis.KvFiles[name]) || name;

  function manifest() {
    if (!music.manifestWanted) {
      music.manifestWanted = fetch(file('music/pieces.json'))
        .then((r) => (r.ok ? r.json() : null))
        .catch(() => null)
        .then((m) => {
          music.manifest = m && m.pieces ? m : { rate: 44100, overlap: 1024, pieces: {} };
          return music.manifest;
        });
    }
    return music.manifestWanted;
  }
  manifest();

  function decodedPiece(name) {
    if (music.decoded.has(name)) {
      const p = music.decoded.get(name);
      music.decoded.delete(name);
      music.decoded.set(name, p); // the most recent last
      return p;
    }
    const p = manifest().then((m) => {
      const info = m.pieces[name];
      if (!info || !context()) return null;
      if (!music.bytes.has(name)) {
        // After the flights' pictures (the engine's promise; none without the engine).
        music.bytes.set(
          name,
          Promise.resolve(page.picturesIn)
            .then(() => fetch(file('music/' + info.file)))
            .then((r) => {
              if (!r.ok) throw new Error(info.file + ': ' + r.status);
              return r.arrayBuffer();
            })
        );
      }
      return music.bytes
        .get(name)
        .then((bytes) => ctx.decodeAudioData(bytes.slice(0)))
        .catch(() => {
          music.bytes.delete(name); // asked again, it is fetched again
          music.decoded.delete(name);
          return null;
        });
    });
    music.decoded.set(name, p);
    while (music.decoded.size > kKeptPieces) {
      const oldest = music.decoded.keys().next().value;
      if (oldest === name) break;
      music.decoded.delete(oldest);
    }
    return p;
  }

  function stopSources() {
    for (const key of ['source', 'tail']) {
      const node = music[key];
      if (node) {
        try {
          node.stop();
        } catch (e) {}
        node.disconnect();
      }
      music[key] = null;
    }
    if (music.gain) music.gain.disconnect();
    music.gain = null;
  }

  // The audio context's time at performance.now() time `t`.
  function contextTime(t) {
    return ctx.currentTime + (t - performance.now()) / 1000;
  }

  // Starts the sources of the current piece at the place the clock has reached.
  function startSources(buffer) {
    stopSources();
    const m = music.manifest;
    const info = music.info;
    if (!buffer || !info || !music.playing) return;
    const rate = buffer.sampleRate;
    const scale = rate / m.rate; // frames of the buffer a frame of the rendering
    const overlap = m.overlap;
    const now = performance.now();
    let t = Math.max(0, Math.round(((now - music.startedAt) * m.rate) / 1000));
    const gain = ctx.createGain();
    gain.connect(out);
    music.gain = gain;
    const level = volumes.music / 100;
    gain.gain.value = level;
    if (music.fading) {
      const total = music.fadeEndsAt - music.fadeStart;
      const left = Math.max(0, music.fadeEndsAt - now);
      gain.gain.setValueAtTime(total > 0 ? (level * left) / total : 0, ctx.currentTime);
      gain.gain.linearRampToValueAtTime(0, contextTime(music.fadeEndsAt));
    }
    const source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(gain);
    music.source = source;
    if (music.looping) {
      const loopStart = info.loopStart + overlap;
      const loopEnd = info.loopEnd + overlap;
      if (t >= loopEnd) t = loopStart + ((t - loopStart) % (loopEnd - loopStart));
      source.loop = true;
      source.loopStart = (loopStart * scale) / rate;
      source.loopEnd = (loopEnd * scale) / rate;
      source.start(0, (t * scale) / rate);
    } else {
      // Up to the last event, then the fade of the ending, which lies after the two passes.
      const endingAt = info.loopEnd + overlap;
      const when = ctx.currentTime;
      if (t < info.length) {
        source.start(when, (t * scale) / rate, ((info.length - t) * scale) / rate);
        const tail = ctx.createBufferSource();
        tail.buffer = buffer;
        tail.connect(gain);
        tail.start(when + ((info.length - t) * scale) / rate, (endingAt * scale) / rate, (info.ending * scale) / rate);
        music.tail = tail;
      } else if (t < info.length + info.ending) {
        const into = t - info.length;
        source.start(when, ((endingAt + into) * scale) / rate, ((info.ending - into) * scale) / rate);
      } else {
        music.source = null;
      }
    }
    if (music.fading && music.source) {
      const stopAt = contextTime(music.fadeEndsAt);
      music.source.stop(stopAt);
      if (music.tail) music.tail.stop(Math.max(stopAt, ctx.currentTime));
    }
  }

  function play() {
    const serial = ++music.serial;
    const name = music.name;
    stopSources();
    if (!context()) return;
    decodedPiece(name).then((buffer) => {
      if (serial === music.serial && music.playing) startSources(buffer);
    });
  }

  page.musicPrepare = function (path) {
    decodedPiece(pieceName(path));
  };

  page.musicPlay = function (path, loop, seekMs) {
    music.name = pieceName(path);
    music.info = music.manifest ? music.manifest.pieces[music.name] || null : null;
    music.playing = true;
    music.looping = !!loop;
    music.fading = false;
    music.startedAt = performance.now();
    if (seekMs) {
      page.musicSeek(seekMs, true);
      if (!music.playing) return;
    }
    if (!music.info) {
      // Not read yet: asked for again once the list is there.
      const serial = ++music.serial;
      manifest().then((m) => {
        if (serial !== music.serial) return;
        music.info = m.pieces[music.name] || null;
        if (music.playing) play();
      });
      return;
    }
    play();
  };

  page.musicSeek = function (ms, starting) {
    if (!page.musicPlaying()) return;
    const length = music.info ? music.info.milliseconds : 0;
    if (!music.looping && ms >= length) {
      page.musicStop();
      return;
    }
    // The native library moves to the place inside the first pass and counts from there.
    const at = music.looping && length > 0 ? ms % length : ms;
    music.startedAt = performance.now() - at;
    if (!starting) play();
  };

  page.musicStop = function () {
    music.playing = false;
    music.fading = false;
    ++music.serial;
    stopSources();
  };

  page.musicFadeOut = function (ms) {
    if (!page.musicPlaying()) return;
    if (ms <= 0) {
      page.musicStop();
      return;
    }
    if (music.fading) return; // a running fade keeps its pace
    const now = performance.now();
    music.fading = true;
    music.fadeStart = now;
    music.fadeEndsAt = now + ms;
    if (music.gain && ctx) {
      const at = ctx.currentTime;
      music.gain.gain.setValueAtTime(volumes.music / 100, at);
      music.gain.gain.linearRampToValueAtTime(0, at + ms / 1000);
      if (music.source) music.source.stop(at + ms / 1000);
      if (music.tail) music.tail.stop(at + ms / 1000);
    }
  };

  page.musicPlaying = function () {
    if (!music.playing) return false;
    const now = performance.now();
    if (music.fading && now >= music.fadeEndsAt) music.playing = false;
    // A piece played once ends at its last event; one the list does not know has ended.
    if (!music.looping && (!music.info || now - music.startedAt >= music.info.milliseconds)) music.playing = false;
    return music.playing;
  };

  page.audioContext = () => ctx;
  // What plays, for the tests and the benchmarks.
  page.soundState = () => ({
    context: ctx ? ctx.state : 'none',
    effects: slots.filter((s) => s.buffer).length,
    effectGains: slots.map((s) => (s.gain ? s.gain.gain.value : null)),
    musicGain: music.gain ? music.gain.gain.value : null,
    piece: music.playing ? music.name : null,
    source: !!music.source,
    fetched: Array.from(music.bytes.keys()),
  });
})();
