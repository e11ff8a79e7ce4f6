// The page around the program: the canvas, the keyboard, the sound and the URL's options, as
// the program's browser host (src/host/web) asks for them through Module.page; and
// window.formation, a read-only look at the machine for tests.
"use strict";

(function () {
  const WIDTH = 320;
  const HEIGHT = 200;

  // How the program's host reads a queued input event (src/host/web/page_bridge.hpp): every
  // key, pad, touch and focus change goes to its input router, which decides what it does.
  const INPUT = {
    key: 0, keyRepeat: 1, padButton: 2, padAxis: 3, padGone: 4, touch: 5, focusLost: 6,
    focusGained: 7, hidden: 8, shown: 9, pointer: 10,
  };
  const INPUT_NONE = -1;

  // Physical keys (KeyboardEvent.code) as the USB HID usages the program's host turns into PC
  // keys, so that the keyboard layout does not matter. Left out: the keys the system and the
  // browser keep (the Windows and Menu keys, Print Screen, F11, F12).
  const USAGE_OF_CODE = (() => {
    const usage = {
      Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44,
      Minus: 45, Equal: 46, BracketLeft: 47, BracketRight: 48, Backslash: 49,
      Semicolon: 51, Quote: 52, Backquote: 53, Comma: 54, Period: 55, Slash: 56,
      CapsLock: 57,
      ScrollLock: 71, Pause: 72, Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77,
      PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82,
      NumLock: 83, NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87,
      NumpadEnter: 88, Numpad0: 98, NumpadDecimal: 99, IntlBackslash: 100,
      ControlLeft: 224, ShiftLeft: 225, AltLeft: 226, ControlRight: 228, ShiftRight: 229,
      AltRight: 230,
    };
    for (let i = 0; i < 26; i++) usage["Key" + String.fromCharCode(65 + i)] = 4 + i;
    for (let d = 1; d <= 9; d++) usage["Digit" + d] = 29 + d;
    usage.Digit0 = 39;
    for (let d = 1; d <= 9; d++) usage["Numpad" + d] = 88 + d;
    for (let f = 1; f <= 10; f++) usage["F" + f] = 57 + f;
    return usage;
  })();
  // Function keys reach the PC but keep their use in the browser (reload, find, ...): the game
  // has no use for them.
  const BROWSER_KEEPS = new Set(["F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"]);

  const params = new URLSearchParams(window.location.search);
  const canvas = document.getElementById("screen");
  // The CRT look (web/crt.js) when ?scaling=crt asks for it and WebGL works: it shows the
  // 320 x 200 canvas through its shader. Else the picture is sharp-scaled to the canvas's device
  // pixels: by the graphics card where there is one (sharp-gl.js), else by the program;
  // ?scaler=program or ?scaler=gl choose.
  const crt = window.formationCrt ? window.formationCrt.attach(canvas, params) : null;
  const scaler = params.get("scaler");
  const sharpGL = crt !== null || scaler === "program"
    ? null : window.formationSharpGL.attach(canvas, scaler === "gl");
  // Desynchronized: the canvas goes to the screen without a copy through the page's compositor,
  // which at device pixels cost more than the drawing (and shows a change sooner). The CRT look
  // reads the canvas back, so its canvas stays an ordinary one.
  const context = sharpGL === null
    ? canvas.getContext("2d", { alpha: false, desynchronized: crt === null }) : null;
  const picture = context !== null ? context.createImageData(WIDTH, HEIGHT) : null;
  const status = document.getElementById("status");

  // Outside text for a message, as the program shows it (file_access.hpp): one line, cut to about
  // 100 characters, control characters and the invisible byte-order mark shown as \xNN.
  function shown(text) {
    const cut = text.length > 100 ? text.slice(0, 100) + "..." : text;
    return cut.replace(/[\x00-\x1f\x7f-\x9f\ufeff]/g,
      (c) => "\\x" + c.charCodeAt(0).toString(16).padStart(2, "0"));
  }

  function say(text) {
    status.textContent = text;
    status.classList.remove("error");
  }
  function sayError(text) {
    status.textContent = text;
    status.classList.add("error");
  }

  // ---- Keys ----------------------------------------------------------------------------------
  // The page only passes its events on: what a key, a button or a finger does, what each holds
  // and when it is let go (a lost focus, a hidden tab), the program's input router decides.
  const inputEvents = [];
  function send(kind, code = 0, value = 0, pad = 0) {
    inputEvents.push((kind << 24) | ((pad & 0xFF) << 16) | ((value & 0xFF) << 8) | (code & 0xFF));
  }

  function onKey(event, pressed) {
    // Tab, and the keys of a focused control of the page, are the page's (layout.js).
    if (window.formationLayout.keyForPage(event, pressed)) return;
    const usage = USAGE_OF_CODE[event.code];
    if (usage === undefined) return;
    // Browser shortcuts with the system's own modifier stay the browser's.
    if (event.metaKey) return;
    if (!BROWSER_KEEPS.has(event.code)) event.preventDefault();
    startSound();
    // The PC keyboard makes its own repeats; a replay's controls take the browser's, as the
    // window's take the system's (a held Right seeks on and on).
    if (event.repeat) {
      send(INPUT.keyRepeat, usage);
      return;
    }
    // What the key types, for the high-score entry, which takes initials by their labels.
    const code = event.key.length === 1 ? event.key.charCodeAt(0) : 0;
    const typed = code < 0x80 ? code : 0;
    send(INPUT.key, usage, pressed ? 1 : 0, typed);
  }
  window.addEventListener("keydown", (e) => onKey(e, true));
  window.addEventListener("keyup", (e) => onKey(e, false));
  // The router lets go of every key at these; the fingers' buttons show it.
  window.addEventListener("blur", () => {
    forgetFingers();
    send(INPUT.focusLost);
  });
  window.addEventListener("focus", () => send(INPUT.focusGained));
  document.addEventListener("visibilitychange", () => {
    forgetFingers();
    send(document.hidden ? INPUT.hidden : INPUT.shown);
  });
  window.addEventListener("pointerdown", () => send(INPUT.pointer), true);
  if (document.hasFocus()) send(INPUT.focusGained);

  // ---- Gamepads ------------------------------------------------------------------------------
  // The standard mapping's buttons by SDL's numbers, as the window reads its controllers, so that
  // both hosts bind them alike (host/input/gamepad_bindings.hpp); the triggers and the sticks are
  // axes, their positions sent as -127..127.
  const SDL_BUTTON_OF = { 0: 0, 1: 1, 2: 2, 3: 3, 4: 9, 5: 10, 8: 4, 9: 6, 10: 7, 11: 8, 12: 11,
    13: 12, 14: 13, 15: 14, 16: 5 };
  const TRIGGER_AXIS_OF = { 6: 4, 7: 5 };

  const pads = new Map();  // index -> { id, buttons: Map button -> down, axes: Map axis -> sent }
  let polling = false;

  function forgetPad(index) {
    if (!pads.has(index)) return;
    pads.delete(index);
    send(INPUT.padGone, 0, 0, index);
  }
  function sendAxis(known, index, axis, position) {
    const value = Math.round(Math.max(-1, Math.min(1, position || 0)) * 127);
    if ((known.axes.get(axis) || 0) === value) return;
    known.axes.set(axis, value);
    send(INPUT.padAxis, axis, value, index);
  }
  function readPad(pad) {
    let known = pads.get(pad.index);
    if (known !== undefined && known.id !== pad.id) {
      forgetPad(pad.index);
      known = undefined;
    }
    if (known === undefined) {
      known = { id: pad.id, buttons: new Map(), axes: new Map() };
      pads.set(pad.index, known);
    }
    pad.buttons.forEach((button, b) => {
      if (TRIGGER_AXIS_OF[b] !== undefined) {
        sendAxis(known, pad.index, TRIGGER_AXIS_OF[b], button.pressed ? 1 : button.value);
        return;
      }
      const sdl = SDL_BUTTON_OF[b];
      if (sdl === undefined) return;
      const down = button.pressed === true;
      if ((known.buttons.get(b) || false) === down) return;
      known.buttons.set(b, down);
      if (down) {
        startSound();
        // A browser does not count a gamepad's button as the player's gesture.
        if (audio === null || audio.state !== "running") window.formationVolume.padWithoutSound();
      }
      send(INPUT.padButton, sdl, down ? 1 : 0, pad.index);
    });
    for (let axis = 0; axis < 4; axis++) sendAxis(known, pad.index, axis, pad.axes[axis]);
  }
  function pollPads() {
    const seen = new Set();
    for (const pad of navigator.getGamepads()) {
      if (pad === null || pad === undefined || !pad.connected) continue;
      seen.add(pad.index);
      readPad(pad);
    }
    for (const index of [...pads.keys()]) if (!seen.has(index)) forgetPad(index);
    // Polled while a pad is there; a pad's first button brings the next one.
    polling = seen.size > 0;
    if (polling) window.requestAnimationFrame(pollPads);
  }
  function startPolling() {
    if (polling || typeof navigator.getGamepads !== "function") return;
    polling = true;
    window.requestAnimationFrame(pollPads);
  }
  window.addEventListener("gamepadconnected", startPolling);
  window.addEventListener("gamepaddisconnected", (e) => {
    if (e.gamepad) forgetPad(e.gamepad.index);
  });
  // A pad the browser already knows of before the page loaded.
  if (typeof navigator.getGamepads === "function" &&
      Array.from(navigator.getGamepads()).some((p) => p && p.connected)) {
    startPolling();
  }

  // ---- Touch ---------------------------------------------------------------------------------
  // On-screen buttons, for a device with a touch screen. Each finger is a holder; a finger on the
  // ship's pad may slide from arrow to arrow (a corner holds two), one on another button holds it
  // only while it stays on it.
  // Shown by the pointer (layout.js): a phone's, or a touch laptop's at the player's choice.
  const touchDevice = window.formationLayout.coarse;
  const touchControls = document.getElementById("touch");
  const fingers = new Map();  // pointerId -> { scope, button, codes }
  // Each finger holds the keys of its button; a key's button is touched while any finger holds
  // it, and that is what the router hears.
  const holders = new Map();  // code -> Set of fingers
  function hold(holder, code) {
    const usage = USAGE_OF_CODE[code];
    let set = holders.get(code);
    if (set === undefined) {
      set = new Set();
      holders.set(code, set);
    }
    if (set.has(holder)) return;
    set.add(holder);
    if (set.size === 1 && usage !== undefined) send(INPUT.touch, usage, 1);
  }
  function letGo(holder, code) {
    const usage = USAGE_OF_CODE[code];
    const set = holders.get(code);
    if (set === undefined || !set.delete(holder)) return;
    if (set.size > 0) return;
    holders.delete(code);
    if (usage !== undefined) send(INPUT.touch, usage, 0);
  }
  // The router let go of everything: a finger still down holds nothing until lifted.
  function forgetFingers() {
    holders.clear();
    for (const finger of fingers.values()) showHeld(finger.button, false);
    fingers.clear();
  }

  function showHeld(button, held) {
    if (button) button.classList.toggle("held", held);
  }
  function buttonAt(finger, x, y) {
    const under = document.elementFromPoint(x, y);
    const button = under && under.closest("[data-keys]");
    return button && finger.scope.contains(button) ? button : null;
  }
  function fingerOn(id, finger, button) {
    const codes = button ? button.dataset.keys.split(" ") : [];
    const holder = "finger" + id;
    for (const code of finger.codes) if (!codes.includes(code)) letGo(holder, code);
    for (const code of codes) hold(holder, code);
    if (finger.button !== button) {
      showHeld(finger.button, false);
      showHeld(button, true);
    }
    finger.button = button;
    finger.codes = codes;
  }
  function fingerUp(event) {
    const finger = fingers.get(event.pointerId);
    if (finger === undefined) return;
    fingerOn(event.pointerId, finger, null);
    fingers.delete(event.pointerId);
  }

  if (touchControls) {
    touchControls.addEventListener("pointerdown", (event) => {
      const button = event.target.closest("[data-keys]");
      if (!button) return;
      event.preventDefault();
      const finger = { scope: button.closest("[data-slide]") || button, button: null, codes: [] };
      fingers.set(event.pointerId, finger);
      fingerOn(event.pointerId, finger, button);
    });
    window.addEventListener("pointermove", (event) => {
      const finger = fingers.get(event.pointerId);
      if (finger === undefined) return;
      fingerOn(event.pointerId, finger, buttonAt(finger, event.clientX, event.clientY));
    });
    window.addEventListener("pointerup", fingerUp);
    window.addEventListener("pointercancel", fingerUp);
    // No menu from a long press, no zoom from a pinch (Safari's gestures).
    touchControls.addEventListener("contextmenu", (e) => e.preventDefault());
    document.addEventListener("gesturestart", (e) => e.preventDefault());
  }

  // ---- The kept high score -------------------------------------------------------------------
  // One entry in the browser's localStorage, checked as a scores file is: one that cannot be read
  // is reported on the page and put aside under a key of its own, never lost.
  const SCORES_KEY = "formation.scores";
  // Version 2 adds the hall of fame (web/hall.js); a version 1 entry is read and kept.
  const SCORES_VERSION = 2;
  const hallOfFame = window.formationHall;
  const notice = document.getElementById("notice");
  notice.addEventListener("click", () => {
    // Read: on a touch screen it lies over the picture.
    if (document.documentElement.classList.contains("touch")) notice.hidden = true;
  });

  function tell(text) {
    console.warn("formation: " + text);
    notice.textContent = notice.textContent ? notice.textContent + " " + text : text;
    notice.hidden = false;
  }

  // What is wrong with a stored entry's text, or null for a good one.
  function scoresProblem(text) {
    let entry;
    try {
      entry = JSON.parse(text);
    } catch (e) {
      return "it is not JSON (" + e.message + ")";
    }
    if (entry === null || typeof entry !== "object" || Array.isArray(entry)) {
      return "it is not a scores entry";
    }
    if (!Number.isInteger(entry.version)) return "it has no version";
    if (entry.version > SCORES_VERSION) {
      return "it is of version " + entry.version + ", from a newer page (this one reads " +
        SCORES_VERSION + ")";
    }
    if (entry.version !== 1 && entry.version !== 2) {
      return "its version " + entry.version + " is unknown";
    }
    for (const field of Object.keys(entry)) {
      if (!["version", "high_score", "initials", ...(entry.version === 2 ? ["hall"] : [])]
        .includes(field)) {
        return "it has a field \"" + field + "\" this page does not know";
      }
    }
    // Version 2: a hall of games, and no high score until a game set one.
    if (entry.version === 2) {
      const problem = hallOfFame.problem(entry.hall,
        (c) => exported("storable_initial")(c.charCodeAt(0)) !== 0);
      if (problem !== null) return problem;
      if (entry.high_score === undefined && entry.initials === undefined) return null;
    }
    const units = entry.high_score;
    if (!Number.isInteger(units) || units < 0 || units > 0xFFFF) {
      return "its high_score must be a whole number from 0 to 65535, not " +
        JSON.stringify(units);
    }
    // The entry's own rule, from the program: what the game can store, DEL (Ctrl+Backspace) too.
    const storable = (text) => typeof text === "string" && text.length === 3 &&
      Array.from(text).every((c) => exported("storable_initial")(c.charCodeAt(0)) !== 0);
    if (!storable(entry.initials)) {
      return "its initials must be 3 characters the initials entry can store, not " +
        shown(JSON.stringify(entry.initials));
    }
    return null;
  }

  // The stored entry: null when none is, or when it was damaged (then put aside and reported, with
  // `outcome`, what the page does without it).
  function readKept(storage, outcome) {
    const text = storage.getItem(SCORES_KEY);
    if (text === null) return null;
    const problem = scoresProblem(text);
    if (problem === null) {
      const entry = JSON.parse(text);
      if (entry.high_score === undefined) return { highScore: null, initials: "", hall: entry.hall };
      return { highScore: entry.high_score, initials: entry.initials, hall: entry.hall || [] };
    }
    const base = SCORES_KEY + ".damaged-" + Date.now();
    let aside = base;
    for (let n = 2; storage.getItem(aside) !== null; n++) aside = base + "-" + n;
    const damaged = "The high score kept in this browser under \"" + SCORES_KEY + "\" is damaged: " +
      problem + ".";
    try {
      storage.setItem(aside, text);
      storage.removeItem(SCORES_KEY);
    } catch (e) {
      // Left where it is, and nothing is written over it.
      storageBroken = true;
      tell(damaged + " It could not be put aside (" + e.message + "), so it stays where it is " +
        "and this page keeps no high score.");
      return null;
    }
    tell(damaged + " It is kept aside under \"" + aside + "\"; " + outcome + ".");
    return null;
  }

  let storageBroken = false;
  let lastKept = null;  // what this tab wrote last
  function storage() {
    if (storageBroken) return null;
    try {
      return window.localStorage;
    } catch (e) {
      storageBroken = true;
      tell("This browser keeps no high score here (" + e.message + ").");
      return null;
    }
  }

  // At each boot of the PC.
  function keptHighScore() {
    const store = storage();
    if (store === null) return null;
    try {
      const kept = readKept(store, "the game starts with a high score of 0");
      return kept !== null && kept.highScore !== null ? kept : null;
    } catch (e) {
      storageBroken = true;
      tell("The high score kept in this browser cannot be read (" + e.message + ").");
      return null;
    }
  }

  // After an entry of initials: kept unless what is stored by now is higher (another tab).
  function keepHighScore(units, initials) {
    const store = storage();
    if (store === null) return;
    try {
      const stored = readKept(store, "the new high score is kept in its place");
      // The same score again is this tab's own entry, written at pagehide with the initials
      // typed by then and now with all of them.
      const ours = stored !== null && lastKept !== null && stored.highScore === lastKept.units &&
        stored.initials === lastKept.initials;
      if (stored !== null && stored.highScore !== null &&
          (stored.highScore > units || (stored.highScore === units && !ours))) {
        return;
      }
      store.setItem(SCORES_KEY, JSON.stringify({ version: SCORES_VERSION, high_score: units,
        initials, hall: stored !== null ? stored.hall : [] }));
      lastKept = { units, initials };
    } catch (e) {
      storageBroken = true;
      tell("The high score could not be kept in this browser (" + e.message + ").");
    }
  }

  // A player's game that ran out of ships, for the hall of fame (after its high score, if any).
  // Written whole, within the hall's bound; a full store drops the lowest games' recordings.
  function keepGame(game) {
    const store = storage();
    if (store === null) return;
    try {
      const stored = readKept(store, "a new hall of fame starts with this game");
      const { hall, place } = hallOfFame.add(stored !== null ? stored.hall : [],
        hallOfFame.entryOf(game));
      if (place === 0) return;
      hallOfFame.bound(hall);
      const entry = { version: SCORES_VERSION };
      if (stored !== null && stored.highScore !== null) {
        entry.high_score = stored.highScore;
        entry.initials = stored.initials;
      }
      entry.hall = hall;
      for (;;) {
        try {
          store.setItem(SCORES_KEY, JSON.stringify(entry));
          break;
        } catch (e) {
          // Over the browser's quota: the lowest recording kept goes, down to none.
          const size = hall.reduce((n, g) => n + (g.recording ? g.recording.length : 0), 0);
          if (size === 0 || hallOfFame.bound(hall, size - 1) === 0) throw e;
        }
      }
      hallOfFame.refresh();
    } catch (e) {
      storageBroken = true;
      tell("The game could not be kept in this browser's hall of fame (" + e.message + ").");
    }
  }
  // What the hall's view shows: the stored games, as they stand.
  hallOfFame.readWith(() => {
    const store = storage();
    if (store === null) return [];
    try {
      const kept = readKept(store, "the hall of fame starts anew");
      return kept !== null ? kept.hall : [];
    } catch (e) {
      return [];
    }
  });

  // ---- Sound ---------------------------------------------------------------------------------
  // Rendered by the program once a frame; played as a chain of short buffers, each starting where
  // the last one ends, kept this far ahead of what the audio device plays.
  const AHEAD_SECONDS = 0.04;
  let audio = null;
  let nextStart = 0;

  function startSound() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (audio === null) {
      try {
        audio = new Context({ latencyHint: "interactive" });
      } catch (e) {
        console.warn("formation: no sound:", e);
        return;
      }
      audio.addEventListener("statechange", () => {
        if (audio.state === "running" && !stopped) say("");
        if (audio.state === "running") window.formationVolume.soundStarted();
      });
    }
    if (audio.state === "suspended") audio.resume().catch(() => {});
  }
  window.addEventListener("pointerdown", startSound);
  // A touch counts as the user's gesture only when the finger lifts.
  window.addEventListener("pointerup", startSound);

  function audioSampleRate() {
    return audio !== null && audio.state === "running" ? audio.sampleRate : 0;
  }
  function audioSamplesWanted() {
    if (audioSampleRate() === 0) return 0;
    // Fell behind (a stall): start again a little ahead.
    if (nextStart < audio.currentTime) nextStart = audio.currentTime + 0.01;
    const wanted = Math.round((audio.currentTime + AHEAD_SECONDS - nextStart) * audio.sampleRate);
    return Math.max(0, wanted);
  }
  const heard = { samples: 0, peak: 0 };  // for tests: what was handed to the audio device
  function audioPush(samples) {
    const buffer = audio.createBuffer(1, samples.length, audio.sampleRate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; i++) {
      channel[i] = samples[i] / 32768;
      heard.peak = Math.max(heard.peak, Math.abs(samples[i]));
    }
    heard.samples += samples.length;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(window.formationVolume.output(audio));
    source.start(nextStart);
    nextStart += samples.length / audio.sampleRate;
  }

  // ---- Screen --------------------------------------------------------------------------------
  // Only the rows of the changed rectangle are copied, and only the rectangle is put.
  let firstFrameMs = 0;
  function draw(rgba, x, y, width, height) {
    if (sharpGL !== null) {
      pictureShown();
      sharpGL.update(rgba.subarray(y * WIDTH * 4, (y + height) * WIDTH * 4), y, height);
      sharpGL.present(...window.formationLayout.pictureSize());
      if (firstFrameMs === 0) firstFrameMs = performance.now();
      return;
    }
    if (canvas.width !== WIDTH || canvas.height !== HEIGHT) {
      canvas.width = WIDTH;
      canvas.height = HEIGHT;
    }
    pictureShown();
    const from = y * WIDTH * 4;
    const to = (y + height) * WIDTH * 4;
    picture.data.set(rgba.subarray(from, to), from);
    context.putImageData(picture, 0, 0, x, y, width, height);
    if (crt !== null) crt.changed();
    if (firstFrameMs === 0) firstFrameMs = performance.now();
  }

  // The picture at the canvas's device pixels, sharp-scaled by the program as the window scales
  // it: the canvas shows it one to one. Put straight from the program's memory; a memory that
  // grew is a new buffer, and takes a new view.
  let scaledImage = null;
  function drawScaled(at, width, height, x, y, w, h) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const buffer = window.Module.HEAPU8.buffer;
    if (scaledImage === null || scaledImage.at !== at || scaledImage.buffer !== buffer ||
        scaledImage.image.width !== width || scaledImage.image.height !== height) {
      const bytes = new Uint8ClampedArray(buffer, at, width * height * 4);
      scaledImage = { at, buffer, image: new ImageData(bytes, width, height) };
    }
    pictureShown();
    context.putImageData(scaledImage.image, 0, 0, x, y, w, h);
    if (firstFrameMs === 0) firstFrameMs = performance.now();
  }

  // The canvas's size in device pixels (layout.js) goes to the program once it runs, and at
  // each change; while the program runs no other script does, so it is told between frames.
  let hostRunning = false;
  let sizeSent = "";
  function sendPictureSize() {
    // The CRT look shows the 320 x 200 canvas itself: the program draws it unscaled.
    if (!hostRunning || crt !== null) return;
    if (sharpGL !== null) {
      sharpGL.present(...window.formationLayout.pictureSize());
      return;
    }
    const [width, height] = window.formationLayout.pictureSize();
    if (width + "x" + height === sizeSent) return;
    sizeSent = width + "x" + height;
    exported("set_picture_size")(width, height);
  }
  function pictureShown() {
    if (hostRunning) return;
    hostRunning = true;
    window.setTimeout(sendPictureSize, 0);
  }
  window.formationLayout.onPictureSize(sendPictureSize);

  // A tap on the picture is Enter where the game waits for any key (the title, the intro, the
  // menu, the demo), and nothing while a player plays or types initials.
  window.formationLayout.onPictureTap((down) => {
    if (!down) {
      letGo("tap", "Enter");
      return;
    }
    startSound();
    if (!hostRunning || watching || exported("taking_initials")()) return;
    const s = window.formation.state();
    const playing = s.variables.demo_mode !== 1 && (s.objects[0].flags & 1) !== 0;
    if (!playing) hold("tap", "Enter");
  });

  // Closed, reloaded or put away: a new high score is kept with the initials typed so far.
  window.addEventListener("pagehide", () => {
    if (hostRunning && !watching) exported("page_hidden")();
  });


  // ---- Watching a recording -----------------------------------------------------------------
  // ?replay=URL: the page fetches the recording before the program starts, and the program reads
  // it as its "replay_text" option. A file dropped onto the page, or opened with the button, is
  // kept in sessionStorage and the page reloads with ?replay=dropped.
  const DROPPED_KEY = "formation.dropped-recording";
  const DROPPED = "dropped";
  const replayLine = document.getElementById("replay");
  const pauseButton = document.querySelector('#pad-replay [data-keys="Space"]');
  const replayUrl = params.get("replay");
  // A link that carries its recording in the fragment (web/share.js).
  const linked = window.formationShare ? window.formationShare.linkedRecording() : null;
  const watching = (replayUrl !== null && replayUrl !== "") || linked !== null;
  const recording = { name: "", text: "" };
  // The native reader's cap on recordings (src/host/keep/file_access.hpp), and a fetch's limit.
  const RECORDING_CAP_BYTES = 32 * 1024 * 1024;
  const FETCH_LIMIT_MS = 30000;

  // Resolves once the recording is here; rejects with the message to show when it cannot be had.
  function fetchRecording() {
    if (linked !== null) return linked.then((text) => ({ name: "of the link", text }));
    if (replayUrl === DROPPED) {
      let kept = null;
      try {
        kept = JSON.parse(window.sessionStorage.getItem(DROPPED_KEY));
      } catch (e) {
        kept = null;
      }
      if (kept === null || typeof kept.text !== "string" || typeof kept.name !== "string") {
        return Promise.reject(new Error("The dropped recording is no longer kept by this tab: " +
          "drop it onto the page again, or open it with the button."));
      }
      return Promise.resolve(kept);
    }
    let url;
    try {
      url = new URL(replayUrl, window.location.href);
    } catch (e) {
      return Promise.reject(new Error("The recording's address \"" + replayUrl + "\" is not a URL."));
    }
    const failed = (why) => new Error("The recording " + shown(replayUrl) +
      " could not be fetched (" + why + "): nothing runs.");
    const tooLarge = () => new Error(shown(replayUrl) + ": larger than " +
      RECORDING_CAP_BYTES / (1024 * 1024) + " MB");
    // Refused by its size before it is fetched whole, and never waited for without end.
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), FETCH_LIMIT_MS);
    const reason = (e) => (e.name === "AbortError" ? "no answer within " + FETCH_LIMIT_MS / 1000 +
      " s" : shown(e.message));
    return fetch(url.href, { cache: "no-cache", signal: controller.signal }).then(
      async (response) => {
        if (!response.ok) {
          throw failed("HTTP " + response.status + " " + shown(response.statusText));
        }
        if (Number(response.headers.get("Content-Length")) > RECORDING_CAP_BYTES) throw tooLarge();
        const reader = response.body.getReader();
        const parts = [];
        let size = 0;
        for (;;) {
          let part;
          try {
            part = await reader.read();
          } catch (e) {
            throw failed(reason(e));
          }
          if (part.done) break;
          size += part.value.length;
          if (size > RECORDING_CAP_BYTES) {
            controller.abort();
            throw tooLarge();
          }
          parts.push(part.value);
        }
        return { name: replayUrl, text: await new Blob(parts).text() };
      },
      (e) => {
        throw failed(reason(e));
      },
    ).finally(() => clearTimeout(timer));
  }

  function playFile(file) {
    if (!file) return;
    if (file.size > RECORDING_CAP_BYTES) {
      sayError(shown(file.name) + ": larger than " + RECORDING_CAP_BYTES / (1024 * 1024) + " MB");
      return;
    }
    file.text().then((text) => {
      try {
        window.sessionStorage.setItem(DROPPED_KEY, JSON.stringify({ name: file.name, text }));
      } catch (e) {
        sayError("The recording " + file.name + " cannot be kept for the page (" + e.message +
          ").");
        return;
      }
      const next = new URL(window.location.href);
      next.search = "?replay=" + DROPPED;
      window.location.assign(next.href);
    }, (e) => sayError("The file " + file.name + " cannot be read (" + e.message + ")."));
  }

  // Anywhere on the page: a file dragged over it is taken, not opened by the browser.
  window.addEventListener("dragover", (event) => {
    if (!event.dataTransfer || !Array.from(event.dataTransfer.types).includes("Files")) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
  });
  window.addEventListener("drop", (event) => {
    if (!event.dataTransfer || event.dataTransfer.files.length === 0) return;
    event.preventDefault();
    playFile(event.dataTransfer.files[0]);
  });
  const openInput = document.getElementById("open-recording");
  openInput.addEventListener("change", () => playFile(openInput.files[0]));

  let recordingReady = null;
  if (watching) {
    document.documentElement.classList.add("watching");
    replayLine.hidden = false;
    replayLine.textContent = "replay: loading the recording…";
    recordingReady = fetchRecording().then((got) => {
      recording.name = got.name;
      recording.text = got.text;
    });
    // Known to the program by now; a failure is shown, and the program never starts.
    recordingReady.catch((e) => {
      replayLine.textContent = "";
      sayError(e.message);
      console.error("formation: " + e.message);
    });
  }

  // ---- The program ---------------------------------------------------------------------------
  let stopped = false;

  const page = {
    nextInputEvent: () => (inputEvents.length > 0 ? inputEvents.shift() : INPUT_NONE),
    draw,
    drawScaled,
    audioSampleRate,
    audioSamplesWanted,
    audioPush,
    option: (name) => {
      if (name === "replay_text") return watching ? recording.text : "";
      if (name === "replay_name") return watching ? recording.name : "";
      if (name === "replay" && linked !== null) return "link";
      return params.get(name) || "";
    },
    showReplay: (text) => {
      replayLine.textContent = text;
      pauseButton.textContent = / paused$/.test(text) ? "Play" : "Pause";
    },
    keptHighScore,
    keepHighScore,
    keepGame,
    showMessage: say,
    showError: (text) => {
      console.error("formation: " + text);
      // One status at a time: a refused recording is no longer loading.
      if (replayLine.textContent.startsWith("replay: loading")) replayLine.textContent = "";
      sayError(text);
    },
    machineStopped: () => {
      stopped = true;
      say("The run stopped at tick " + window.formation.tick() + ".");
    },
  };

  window.Module = {
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // Held back until the recording to watch is here.
    preRun: [
      () => {
        if (recordingReady === null) return;
        window.Module.addRunDependency("formation-recording");
        recordingReady.then(() => window.Module.removeRunDependency("formation-recording"),
          () => {});
      },
    ],
    onAbort: (what) => sayError("The program stopped: " + what),
    onRuntimeInitialized: () => {
      say(touchDevice ? "Touch a button to hear the sound."
        : "Click or press a key to hear the sound.");
      window.formation.readyMs = performance.now();
      // Left open at the last visit: shown now that the stored games can be checked.
      hallOfFame.refresh();
      window.formation.ready = true;
    },
  };

  function exported(name) {
    return window.Module["_formation_" + name];
  }

  // A read-only look at the machine, for tests and the curious.
  window.formation = {
    ready: false,
    readyMs: 0,  // performance.now() when the program was compiled and about to start
    get stopped() {
      return stopped;
    },
    tick: () => exported("tick")(),
    // A copy of the 16,384 bytes of video memory.
    video: () => {
      const at = exported("video")();
      return window.Module.HEAPU8.slice(at, at + 16384);
    },
    colourMonitor: () => exported("colour_monitor")() !== 0,
    modeControl: () => exported("mode_control")(),
    colourSelect: () => exported("colour_select")(),
    // The game's variables by the names of the headless dump: tick, state, variables, skill,
    // objects, cga.
    state: () => JSON.parse(window.Module.UTF8ToString(exported("state_json")())),
    framesDrawn: () => exported("frames_drawn")(),
    // performance.now() when the first frame was drawn, 0 before.
    get firstFrameMs() {
      return firstFrameMs;
    },
    soundPlaying: () => exported("sound_playing")() !== 0,
    // The samples played so far and the loudest since the last call (of 32,768).
    heard: () => {
      const now = { samples: heard.samples, peak: heard.peak };
      heard.peak = 0;
      return now;
    },
    usageOfCode: (code) => USAGE_OF_CODE[code],
    watching,
    // The replay's line: "replay 1:23 / 10:05 x2 paused".
    replayText: () => replayLine.textContent,
    // The run's recording as it stands (web/share.js), empty while one is watched.
    recording: () => (window.formationShare ? window.formationShare.recordingNow() : ""),
  };
  // What "copy a link" passes on while a recording is watched.
  window.formationWatched = () => (watching ? recording.text : "");
})();
