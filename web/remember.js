// What the page remembers of how a player left it, as the window's state file does: whether the
// hall of fame was open (the volume is volume.js's). One entry of localStorage ("formation.state"), written
// whole at each change; a damaged one is reported and kept aside, never lost.
"use strict";

(function () {
  const KEY = "formation.state";
  const VERSION = 1;
  const DEFAULTS = { hall_open: false };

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
      if (!["version", "hall_open"].includes(field)) {
        return "it has a field \"" + field + "\" this page does not know";
      }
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
      store.setItem(KEY, JSON.stringify({ version: VERSION, hall_open: state.hall_open }));
    } catch (e) {
      console.warn("formation: the page's state could not be kept (" + e.message + ")");
    }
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

  window.formationRemember = { problem };
})();
