// The page around the program: the canvas, the keyboard, the sound and the URL's options, as
// the program's browser host (src/host/web) asks for them through Module.page; and
// window.formation, a read-only look at the machine for tests.
"use strict";

(function () {
  const WIDTH = 320;
  const HEIGHT = 200;

  // How the program's host reads a queued key event (src/host/web/page_bridge.hpp).
  const KEY_PRESSED = 0x100;
  const KEY_RELEASE_ALL = 0x1000;
  const KEY_NONE = -1;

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
  const context = canvas.getContext("2d", { alpha: false });
  const picture = context.createImageData(WIDTH, HEIGHT);
  const status = document.getElementById("status");
  const frame = document.getElementById("frame");
  const fullscreenButton = document.getElementById("fullscreen");

  function say(text) {
    status.textContent = text;
    status.classList.remove("error");
  }
  function sayError(text) {
    status.textContent = text;
    status.classList.add("error");
  }

  // ---- Keys ----------------------------------------------------------------------------------
  const keyEvents = [];
  const held = new Set();  // codes the PC has been told are down

  function onKey(event, pressed) {
    const usage = USAGE_OF_CODE[event.code];
    if (usage === undefined) return;
    // Browser shortcuts with the system's own modifier stay the browser's.
    if (event.metaKey) return;
    if (!BROWSER_KEEPS.has(event.code)) event.preventDefault();
    startSound();
    // The PC keyboard makes its own repeats.
    if (event.repeat) return;
    if (pressed) {
      held.add(event.code);
    } else if (!held.delete(event.code)) {
      return;  // a release whose press went elsewhere
    }
    keyEvents.push(usage | (pressed ? KEY_PRESSED : 0));
  }
  function releaseAll() {
    held.clear();
    keyEvents.push(KEY_RELEASE_ALL);
  }
  window.addEventListener("keydown", (e) => onKey(e, true));
  window.addEventListener("keyup", (e) => onKey(e, false));
  window.addEventListener("blur", releaseAll);
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) releaseAll();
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
      });
    }
    if (audio.state === "suspended") audio.resume().catch(() => {});
  }
  window.addEventListener("pointerdown", startSound);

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
    source.connect(audio.destination);
    source.start(nextStart);
    nextStart += samples.length / audio.sampleRate;
  }

  // ---- Screen --------------------------------------------------------------------------------
  // Only the rows of the changed rectangle are copied, and only the rectangle is put.
  let firstFrameMs = 0;
  function draw(rgba, x, y, width, height) {
    const from = y * WIDTH * 4;
    const to = (y + height) * WIDTH * 4;
    picture.data.set(rgba.subarray(from, to), from);
    context.putImageData(picture, 0, 0, x, y, width, height);
    if (firstFrameMs === 0) firstFrameMs = performance.now();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (frame.requestFullscreen) {
      frame.requestFullscreen().catch((e) => console.warn("formation: no full screen:", e));
    }
  }
  fullscreenButton.addEventListener("click", () => {
    toggleFullscreen();
    // Space and Enter belong to the game, not to the button.
    fullscreenButton.blur();
  });

  // ---- The program ---------------------------------------------------------------------------
  let stopped = false;

  const page = {
    nextKeyEvent: () => (keyEvents.length > 0 ? keyEvents.shift() : KEY_NONE),
    draw,
    audioSampleRate,
    audioSamplesWanted,
    audioPush,
    option: (name) => params.get(name) || "",
    showMessage: say,
    showError: (text) => {
      console.error("formation: " + text);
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
    onAbort: (what) => sayError("The program stopped: " + what),
    onRuntimeInitialized: () => {
      say("Click or press a key to hear the sound.");
      window.formation.readyMs = performance.now();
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
  };
})();
