// The page's layout and its own controls: the touch pad shown by the kind of pointer, full screen
// for the whole player, the keys a focused control takes, the canvas's size in device pixels
// and a tap on the picture. Loaded before page.js, which asks window.formationLayout.
"use strict";

(function () {
  const root = document.documentElement;
  const canvas = document.getElementById("screen");
  const touchControls = document.getElementById("touch");
  const padButton = document.getElementById("show-pad");
  const fullscreenButton = document.getElementById("fullscreen");
  const fullscreenHint = document.getElementById("fullscreen-hint");
  const openButton = document.getElementById("open");
  const openInput = document.getElementById("open-recording");
  const bar = document.getElementById("bar");
  const matches = (query) => window.matchMedia !== undefined && window.matchMedia(query).matches;

  // ---- The touch pad ---------------------------------------------------------------------------
  // A finger as the main pointer (a phone, a tablet) gets the touch layout; a screen that can
  // also be touched beside a mouse or a touchpad (a touch laptop) gets the desktop page and a
  // button that shows the pad.
  const coarse = matches("(pointer: coarse)");
  const canTouch = matches("(any-pointer: coarse)") || navigator.maxTouchPoints > 0;

  function showPad(shown) {
    root.classList.toggle("touch", shown);
    touchControls.hidden = !shown;
    padButton.setAttribute("aria-pressed", shown ? "true" : "false");
    padButton.textContent = shown ? "Hide the touch pad" : "Touch pad";
  }
  padButton.hidden = coarse || !canTouch;
  padButton.addEventListener("click", () => showPad(!root.classList.contains("touch")));
  showPad(coarse);

  // ---- Full screen -----------------------------------------------------------------------------
  // The whole page goes to full screen, so that the touch pad and the way out stay on it. Where
  // the browser offers Keyboard Lock, Esc reaches the game and holding it leaves; elsewhere the
  // browser takes Esc, and the page says so.
  const canFullscreen = root.requestFullscreen !== undefined && document.fullscreenEnabled !== false;
  const keyboardLock = navigator.keyboard !== undefined && typeof navigator.keyboard.lock === "function";
  fullscreenButton.hidden = !canFullscreen;

  function fullscreenChanged() {
    const full = document.fullscreenElement !== null && document.fullscreenElement !== undefined;
    root.classList.toggle("fullscreen", full);
    fullscreenButton.textContent = full ? "Leave full screen" : "Full screen";
    fullscreenButton.setAttribute("aria-pressed", full ? "true" : "false");
    fullscreenHint.hidden = !full || coarse;
    if (!full) return;
    fullscreenHint.textContent = "Esc leaves full screen (End ends a game).";
    if (!keyboardLock) return;
    navigator.keyboard.lock(["Escape"]).then(
      () => {
        fullscreenHint.textContent = "Hold Esc to leave full screen; a press of Esc is the game's.";
      },
      () => {});
  }
  document.addEventListener("fullscreenchange", fullscreenChanged);
  fullscreenButton.addEventListener("click", () => {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    root.requestFullscreen({ navigationUI: "hide" }).catch(
      (e) => console.warn("formation: no full screen:", e));
  });

  // ---- Open a recording ------------------------------------------------------------------------
  openButton.addEventListener("click", () => openInput.click());

  // ---- Keys and focus --------------------------------------------------------------------------
  // The game has every key but Tab, which moves between the page's controls. A focused control
  // takes the keys it uses (Enter and Space a button, the arrows a slider) and Esc, which hands
  // the keys back to the game; every other key still plays.
  const CONTROL_KEYS = {
    button: new Set(["Enter", "Space", "NumpadEnter"]),
    range: new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp",
      "PageDown"]),
  };
  const taken = new Set();  // codes whose press a control took: their release is its too

  function controlKind(element) {
    if (element === null || element === canvas || element === document.body) return null;
    if (touchControls.contains(element)) return null;
    if (element.tagName === "INPUT" && element.type === "range") return "range";
    if (element.tagName === "BUTTON" || element.tagName === "INPUT" || element.tagName === "A") {
      return "button";
    }
    return null;
  }

  function keyForPage(event, pressed) {
    if (event.code === "Tab") return true;
    if (!pressed) return taken.delete(event.code);
    const kind = controlKind(document.activeElement);
    if (kind === null) return false;
    if (event.code === "Escape") {
      event.preventDefault();
      canvas.focus({ preventScroll: true });
      taken.add(event.code);
      return true;
    }
    if (!CONTROL_KEYS[kind].has(event.code)) return false;
    taken.add(event.code);
    return true;
  }

  // A control clicked or dragged hands the keys back to the game once it has done its work (a
  // pointer's click, unlike a key's, leaves nothing for the control to do next).
  bar.addEventListener("pointerup", () => {
    window.setTimeout(() => {
      if (bar.contains(document.activeElement)) canvas.focus({ preventScroll: true });
    }, 0);
  });

  // ---- The picture -----------------------------------------------------------------------------
  // The canvas's size in device pixels, as the browser lays it out; the program scales the
  // picture to it.
  let pictureSize = [0, 0];
  const sizeListeners = [];
  function measured(width, height) {
    width = Math.round(width);
    height = Math.round(height);
    if (width === pictureSize[0] && height === pictureSize[1]) return;
    pictureSize = [width, height];
    for (const listener of sizeListeners) listener();
  }
  if (typeof ResizeObserver === "function") {
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const device = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (device) {
        measured(device.inlineSize, device.blockSize);
      } else {
        const ratio = window.devicePixelRatio || 1;
        measured(entry.contentRect.width * ratio, entry.contentRect.height * ratio);
      }
    });
    try {
      observer.observe(canvas, { box: "device-pixel-content-box" });
    } catch (e) {
      observer.observe(canvas);
    }
  }

  // A finger or a click on the picture: down, then up (or cancelled).
  const tapListeners = [];
  let tapping = null;
  canvas.addEventListener("pointerdown", (event) => {
    if (tapping !== null) return;
    tapping = event.pointerId;
    for (const listener of tapListeners) listener(true);
  });
  const tapEnd = (event) => {
    if (event.pointerId !== tapping) return;
    tapping = null;
    for (const listener of tapListeners) listener(false);
  };
  window.addEventListener("pointerup", tapEnd);
  window.addEventListener("pointercancel", tapEnd);

  window.formationLayout = {
    coarse,
    keyForPage,
    pictureSize: () => pictureSize,
    onPictureSize: (listener) => sizeListeners.push(listener),
    onPictureTap: (listener) => tapListeners.push(listener),
  };
})();
