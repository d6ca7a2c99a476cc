// Pads through the Gamepad API, read as the native platform reads them (platform/sdl/gamepad.cpp
// and sdl_mapping.cpp): the first pad connected; a pad of the standard layout has its left stick
// and direction buttons as the axes (a pressed direction wins over the stick) and its buttons in
// the game's numbering, other devices their own first two axes and buttons in their order (and
// `standard: false`).
// Axes are 0..65535 with 32767 in the middle, buttons a bit word (bit 0 = button 1).
'use strict';
(function () {
  const page = (globalThis.KvPage = globalThis.KvPage || {});

  // The Gamepad API's standard layout, by index.
  const A = 0, B = 1, X = 2, Y = 3, LB = 4, RB = 5, LT = 6, RT = 7, BACK = 8, START = 9;
  const LS = 10, RS = 11, UP = 12, DOWN = 13, LEFT = 14, RIGHT = 15, GUIDE = 16;
  // Game button n (bit n - 1): the two shots (and yes / no), Start is Enter, Back returns to the
  // title, Guide quits; the triggers pressed halfway are buttons 12 and 13.
  const kGameButtons = [A, B, X, START, BACK, GUIDE, Y, LB, RB, LS, RS];
  const kTriggers = [LT, RT];

  function pressed(pad, index) {
    const b = pad.buttons[index];
    return !!b && (b.pressed || b.value >= 0.5);
  }

  // -1..1 to SDL's -32768..32767, then to 0..65535.
  function axis(value) {
    const v = Math.max(-1, Math.min(1, Number(value) || 0));
    return Math.round(v >= 0 ? v * 32767 : v * 32768) + 32768;
  }

  function firstPad() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) if (pad && pad.connected) return pad;
    return null;
  }

  page.padRead = function () {
    let pad;
    try {
      pad = firstPad();
    } catch (e) {
      return null; // a page the browser denies the pads (a policy) reads as no pad
    }
    if (!pad) return null;
    let x = axis(pad.axes[0]);
    let y = axis(pad.axes[1]);
    let buttons = 0;
    if (pad.mapping === 'standard') {
      if (pressed(pad, LEFT)) x = 0;
      if (pressed(pad, RIGHT)) x = 65535;
      if (pressed(pad, UP)) y = 0;
      if (pressed(pad, DOWN)) y = 65535;
      kGameButtons.forEach((index, n) => {
        if (pressed(pad, index)) buttons |= 1 << n;
      });
      kTriggers.forEach((index, n) => {
        const b = pad.buttons[index];
        if (b && b.value >= 0.5) buttons |= 1 << (kGameButtons.length + n);
      });
    } else {
      const count = Math.min(pad.buttons.length, 32);
      for (let b = 0; b < count; ++b) if (pressed(pad, b)) buttons |= 1 << b;
      buttons >>>= 0;
    }
    // The engine puts the player's pad buttons of controls.ini on the standard layout only: a
    // device in its own order is told apart.
    return { x, y, buttons, standard: pad.mapping === 'standard' };
  };
})();
