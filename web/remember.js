// What the page remembers of how a player left it, as the window's state file does: the volume,
// and whether the hall of fame was open. One entry of localStorage ("formation.state"), written
// whole at each change; a damaged one is reported and kept aside, never lost.
"use strict";

(function () {
  const KEY = "formation.state";
  const VERSION = 1;
  const DEFAULTS = { volume: 100, hall_open: false };

  function notice(text) {
    console.warn("formation: " + text);
    const element = document.getElementById("notice");
    if (!element) return;
    element.textContent = element.textContent ? element.textContent + " " + text : text;
    element.hidden = false;
  }

  // What is wrong with the stored text, or null.
  function problem(text) {
    let entry;
    try {
      entry = JSON.parse(text);
    } catch (e) {
      return "it is not JSON (" + e.message + ")";
    }
    if (entry === null || typeof entry !== "object" || Array.isArray(entry)) {
      return "it is not a state entry";
    }
    if (!Number.isInteger(entry.version)) return "it has no version";
    if (entry.version > VERSION) {
      return "it is of version " + entry.version + ", from a newer page (this one reads " +
        VERSION + ")";
    }
    if (entry.version !== VERSION) return "its version " + entry.version + " is unknown";
    for (const field of Object.keys(entry)) {
      if (!["version", "volume", "hall_open"].includes(field)) {
        return "it has a field \"" + field + "\" this page does not know";
      }
    }
    if (entry.volume !== undefined &&
        !(Number.isInteger(entry.volume) && entry.volume >= 0 && entry.volume <= 100)) {
      return "its volume must be a whole number from 0 to 100, not " + JSON.stringify(entry.volume);
    }
    if (entry.hall_open !== undefined && typeof entry.hall_open !== "boolean") {
      return "its hall_open must be true or false";
    }
    return null;
  }

  let store = null;
  try {
    store = window.localStorage;
  } catch (e) {
    store = null;  // the page plays on, remembering nothing
  }

  function read() {
    if (store === null) return { ...DEFAULTS };
    const text = store.getItem(KEY);
    if (text === null) return { ...DEFAULTS };
    const wrong = problem(text);
    if (wrong === null) return { ...DEFAULTS, ...JSON.parse(text), version: undefined };
    const aside = KEY + ".damaged-" + Date.now();
    try {
      store.setItem(aside, text);
      store.removeItem(KEY);
      notice("What this browser remembered of the page under \"" + KEY + "\" is damaged: " +
        wrong + ". It is kept aside under \"" + aside + "\"; the page starts as new.");
    } catch (e) {
      store = null;
      notice("What this browser remembered of the page under \"" + KEY + "\" is damaged: " +
        wrong + ". It could not be put aside (" + e.message + "), so it stays where it is.");
    }
    return { ...DEFAULTS };
  }

  const state = read();

  function write() {
    if (store === null) return;
    try {
      store.setItem(KEY, JSON.stringify({ version: VERSION, volume: state.volume,
        hall_open: state.hall_open }));
    } catch (e) {
      console.warn("formation: the page's state could not be kept (" + e.message + ")");
    }
  }

  // ---- The volume: a gain between the page's sound and the audio device ----
  let gain = null;
  function level() {
    // Heard as loudness: the slider's steps sound even.
    return Math.pow(state.volume / 100, 2);
  }
  function output(audio) {
    if (gain === null || gain.context !== audio) {
      gain = audio.createGain();
      gain.gain.value = level();
      gain.connect(audio.destination);
    }
    return gain;
  }
  const slider = document.getElementById("volume");
  if (slider) {
    slider.value = String(state.volume);
    slider.addEventListener("input", () => {
      state.volume = Math.round(Number(slider.value));
      if (gain !== null) gain.gain.value = level();
    });
    slider.addEventListener("change", () => {
      write();
      // The arrows and Space belong to the game, not to the slider.
      slider.blur();
    });
  }

  // ---- The hall of fame's view: open again as it was left ----
  const hall = document.getElementById("hall");
  const hallButton = document.getElementById("hall-button");
  if (hall && hallButton) {
    hall.hidden = !state.hall_open;
    // After hall.js's own handler has opened or closed it.
    hallButton.addEventListener("click", () => {
      state.hall_open = !hall.hidden;
      write();
    });
  }

  window.formationRemember = {
    output,
    volume: () => state.volume,
    // The gain the sound goes through, null before the sound starts (for tests).
    gainNow: () => (gain === null ? null : gain.gain.value),
    problem,
  };
})();
