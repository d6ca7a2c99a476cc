// Touch controls over the picture, for phones and tablets. They press the game's own keys
// (KvEngine.key), as the keyboard does, so a flight flown by touch records the same replay.
//
// Flying: a relative drag anywhere on the picture's area steers. The ship goes where the finger
// takes it, as far as the finger moves over the picture: each display refresh holds the arrow
// keys that bring it towards that place, by the ship's own position (KvEngine.ship), and lets
// them go within half a step of it. Beside it Z and X (the two shots), Auto-fire (holds the shot
// last touched while the ship flies), Pause (Esc) and Title (F6); Y and N at the continue prompt,
// Enter on the launch pad and at the game over; a d-pad, Z and X in the menus; the theatre's keys
// while a replay plays.
'use strict';
(function () {
  const page = (globalThis.KvPage = globalThis.KvPage || {});
  const $ = (id) => document.getElementById(id);
  const layer = $('touch');
  const canvas = $('canvas');
  if (!layer || !canvas) return;
  const kHalfStep = 2.5; // the ship moves 5 pixels a frame: within half of it, it is there
  const kShortestPressMs = 30;
  const kLongestPressMs = 250;
  const kTapSlop = 10; // CSS pixels a tap may move

  // --- keys held by touch: a key is down while anything holds it, and goes up only once the
  // game has read it down (a picture later), so that a quick tap is never lost.
  const holders = new Map(); // code -> {who: Set, from, at}
  function engine() {
    return globalThis.KvEngine && KvEngine.key ? KvEngine : null;
  }
  function hold(code, who) {
    const e = engine();
    if (!e) return;
    let h = holders.get(code);
    if (!h) {
      h = { who: new Set(), from: e.presented ? e.presented() : 0, at: performance.now() };
      holders.set(code, h);
      e.key(code, true);
    }
    h.who.add(who);
  }
  function letGo(code, who) {
    const h = holders.get(code);
    if (!h || !h.who.delete(who) || h.who.size) return;
    const up = () => {
      if (h.who.size || holders.get(code) !== h) return;
      const e = engine();
      const waited = performance.now() - h.at;
      const read = e && e.presented ? e.presented() > h.from && waited >= kShortestPressMs : waited >= 60;
      if (read || waited >= kLongestPressMs) {
        holders.delete(code);
        if (e) e.key(code, false);
      } else {
        setTimeout(up, 4);
      }
    };
    up();
  }
  function letGoAll(who) {
    for (const code of Array.from(holders.keys())) letGo(code, who);
  }
  // Every key up at once (the page hidden, or F6 about to end the flight).
  function dropAll() {
    for (const [code, h] of Array.from(holders)) {
      h.who.clear();
      holders.delete(code);
      if (engine()) KvEngine.key(code, false);
    }
  }
  page.touchKeysHeld = () => Array.from(holders.keys());

  // --- the layout: on from the start on a touch screen, or from the first touch
  page.touchLayout = false;
  function useTouch() {
    if (page.touchLayout) return;
    page.touchLayout = true;
    layer.hidden = false;
    document.documentElement.classList.add('touch');
    if (page.fit) page.fit();
  }
  if (globalThis.matchMedia && matchMedia('(pointer: coarse)').matches) useTouch();
  addEventListener('pointerdown', (e) => e.pointerType === 'touch' && useTouch(), { capture: true, passive: true });

  // --- the buttons
  function wire(b) {
    const code = b.dataset.code;
    const tapOnly = b.dataset.tap !== undefined;
    const who = b;
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      e.stopPropagation();
      b.setPointerCapture(e.pointerId);
      b.classList.add('held');
      if (code === 'F6') {
        // Nothing of the flight held into the title, where Z would choose an entry.
        steer = null;
        leavingSince = performance.now();
        dropAll();
      }
      if (code === 'KeyZ' || code === 'KeyX') autoShot = code;
      if (tapOnly && page.tapKey) page.tapKey(code);
      else hold(code, who);
    });
    const release = () => {
      if (!b.classList.contains('held')) return;
      b.classList.remove('held');
      if (!tapOnly) letGo(code, who);
    };
    b.addEventListener('pointerup', release);
    b.addEventListener('pointercancel', release);
    b.addEventListener('lostpointercapture', release);
    b.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  // The theatre's keys, as the side panel has them: one press a touch, Fast held.
  const theatre = $('touch-theatre');
  for (const src of document.querySelectorAll('#theatre button[data-code]')) {
    if (!['Escape', 'Space', 'Tab', 'KeyS', 'KeyQ', 'KeyE', 'Digit1', 'Digit3', 'KeyB', 'KeyC'].includes(src.dataset.code))
      continue;
    const b = document.createElement('button');
    b.type = 'button';
    b.dataset.code = src.dataset.code;
    if (!('hold' in src.dataset)) b.dataset.tap = '';
    b.textContent = src.firstChild ? src.firstChild.textContent.trim() : src.dataset.code;
    theatre.append(b);
  }
  for (const b of layer.querySelectorAll('button[data-code]')) wire(b);

  const autoButton = $('autofire');
  let auto = false;
  let autoShot = 'KeyZ';
  let leavingSince = 0; // Title was pressed: no auto-fire until the flight has ended (or 2 s)
  autoButton.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    e.stopPropagation();
    auto = !auto;
    autoButton.setAttribute('aria-pressed', String(auto));
  });
  const full = $('touch-fullscreen');
  full.addEventListener('pointerdown', (e) => e.stopPropagation());
  full.addEventListener('click', () => page.toggleFullScreen && page.toggleFullScreen());

  // --- steering: a relative drag on the layer (not on a button)
  let steer = null; // {id, x0, y0, x, y, shipX, shipY}
  let tap = null; // a touch that may be a tap: full screen
  layer.addEventListener('pointerdown', (e) => {
    if (e.target !== layer && e.target.closest('button')) return;
    e.preventDefault();
    const asks = page.asks ? page.asks() : 0;
    if (!(asks & page.kAsk.flight)) {
      tap = { id: e.pointerId, x: e.clientX, y: e.clientY };
      return;
    }
    if (steer) return; // one finger steers; others may press the buttons
    const ship = KvEngine.ship();
    if (!ship) return;
    layer.setPointerCapture(e.pointerId);
    steer = { id: e.pointerId, x0: e.clientX, y0: e.clientY, x: e.clientX, y: e.clientY, shipX: ship.x, shipY: ship.y };
  });
  layer.addEventListener('pointermove', (e) => {
    if (steer && e.pointerId === steer.id) {
      steer.x = e.clientX;
      steer.y = e.clientY;
    }
    if (tap && e.pointerId === tap.id && Math.hypot(e.clientX - tap.x, e.clientY - tap.y) > kTapSlop) tap = null;
  });
  function endTouch(e) {
    if (steer && e.pointerId === steer.id) {
      steer = null;
      letGoAll('steer');
    }
    if (tap && e.pointerId === tap.id) {
      tap = null;
      // A tap on the picture outside a flight: full screen, as a player expects of a game.
      if (e.type === 'pointerup' && !document.fullscreenElement && page.toggleFullScreen) page.toggleFullScreen();
    }
  }
  layer.addEventListener('pointerup', endTouch);
  layer.addEventListener('pointercancel', endTouch);

  let last = { presented: -1, x: 0, y: 0, xWay: 0, yWay: 0, xFrom: null, yFrom: null };
  function steerNow(flying) {
    if (!steer || !flying) {
      letGoAll('steer');
      Object.assign(last, { xWay: 0, yWay: 0, xFrom: null, yFrom: null });
      return;
    }
    const ship = KvEngine.ship();
    const scale = 640 / (canvas.getBoundingClientRect().width || 640);
    // Where the finger would have taken the ship, within the picture.
    const tx = Math.min(640, Math.max(0, steer.shipX + (steer.x - steer.x0) * scale));
    const ty = Math.min(480, Math.max(0, steer.shipY + (steer.y - steer.y0) * scale));
    let dx = tx - ship.x;
    let dy = ty - ship.y;
    // A direction held over a frame that did not move the ship (an edge of the field): the
    // finger's way past it is forgotten, so that coming back moves the ship at once. Only a
    // direction held since before the last picture's frame read its keys counts.
    const shown = KvEngine.presented();
    if (shown !== last.presented) {
      if (last.xFrom !== null && last.xFrom <= shown - 2 && ship.x === last.x) {
        steer.shipX += ship.x - tx;
        dx = 0;
      }
      if (last.yFrom !== null && last.yFrom <= shown - 2 && ship.y === last.y) {
        steer.shipY += ship.y - ty;
        dy = 0;
      }
      last.presented = shown;
      last.x = ship.x;
      last.y = ship.y;
    }
    const want = { ArrowRight: dx > kHalfStep, ArrowLeft: dx < -kHalfStep, ArrowDown: dy > kHalfStep, ArrowUp: dy < -kHalfStep };
    for (const [code, on] of Object.entries(want)) {
      if (on) hold(code, 'steer');
      else letGo(code, 'steer');
    }
    // Since which picture each axis has been steered the same way.
    const xWay = want.ArrowRight ? 1 : want.ArrowLeft ? -1 : 0;
    const yWay = want.ArrowDown ? 1 : want.ArrowUp ? -1 : 0;
    if (xWay !== last.xWay) last.xFrom = xWay ? KvEngine.presented() : null;
    if (yWay !== last.yWay) last.yFrom = yWay ? KvEngine.presented() : null;
    last.xWay = xWay;
    last.yWay = yWay;
  }

  // --- each display refresh: which controls the game asks for, auto-fire, steering
  const says = {
    z: layer.querySelector('.z-says'),
    x: layer.querySelector('.x-says'),
    enter: layer.querySelector('.enter-says'),
    esc: layer.querySelector('.esc'),
  };
  let shownAsks = -1;
  function refresh() {
    requestAnimationFrame(refresh);
    if (!page.touchLayout || !engine() || !KvEngine.asks) return;
    const asks = KvEngine.asks();
    const A = page.kAsk;
    const flying = (asks & A.flight) !== 0 && !(asks & A.paused);
    steerNow(flying);
    if (leavingSince && (!(asks & A.flight) || performance.now() - leavingSince > 2000)) leavingSince = 0;
    const autoOn = auto && flying && !(asks & A.clearing) && !leavingSince;
    for (const code of ['KeyZ', 'KeyX']) {
      if (autoOn && code === autoShot) hold(code, 'auto');
      else letGo(code, 'auto');
    }
    if (asks === shownAsks) return;
    shownAsks = asks;
    // Outside a flight a swipe over the picture scrolls the page (to the side's controls below).
    layer.classList.toggle('flying', (asks & (A.flight | A.yesno)) !== 0);
    const screen = KvEngine.screen();
    const tokens = new Set(Object.keys(A).filter((k) => asks & A[k]));
    if (asks & A.enter && screen === 4) tokens.add('gameover');
    for (const el of layer.querySelectorAll('[data-asks]'))
      el.hidden = !el.dataset.asks.split(' ').some((t) => tokens.has(t));
    says.z.textContent = asks & A.skip ? 'Skip' : asks & A.flight ? 'Wide' : 'OK';
    says.x.textContent = asks & A.flight ? 'Straight' : 'Back';
    says.enter.textContent = screen === 4 ? 'Title' : 'Take off';
    says.esc.textContent = asks & A.paused ? 'Resume' : 'Pause';
    if (!(asks & A.flight) && steer) {
      steer = null;
      letGoAll('steer');
    }
  }
  requestAnimationFrame(refresh);

  // Nothing stays held while the page is hidden.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'hidden') return;
    steer = null;
    for (const b of layer.querySelectorAll('.held')) b.classList.remove('held');
    dropAll();
  });
})();
