// The page's volume slider and mute button, kept in the browser; and the word to the player when
// the sound cannot start (a browser starts it only at a key, a click or a tap, never at a
// gamepad's button). Loaded before page.js, which routes the sound through
// window.formationVolume.output and reports the sound's state.
"use strict";

(function () {
  const KEY = "formation.volume";
  const slider = document.getElementById("volume");
  const muteButton = document.getElementById("mute");
  const soundNote = document.getElementById("sound-note");
  const notice = document.getElementById("notice");

  let volume = 100;  // percent
  let muted = false;
  let gain = null;

  function tell(text) {
    console.warn("formation: " + text);
    notice.textContent = notice.textContent ? notice.textContent + " " + text : text;
    notice.hidden = false;
  }

  // What is wrong with a stored entry, or null for a good one.
  function problem(text) {
    let entry;
    try {
      entry = JSON.parse(text);
    } catch (e) {
      return "it is not JSON (" + e.message + ")";
    }
    if (entry === null || typeof entry !== "object" || Array.isArray(entry)) {
      return "it is not a volume entry";
    }
    for (const field of Object.keys(entry)) {
      if (field !== "volume" && field !== "muted") {
        return "it has a field \"" + field + "\" this page does not know";
      }
    }
    if (!Number.isInteger(entry.volume) || entry.volume < 0 || entry.volume > 100) {
      return "its volume must be a whole number from 0 to 100, not " + JSON.stringify(entry.volume);
    }
    if (typeof entry.muted !== "boolean") {
      return "its muted must be true or false, not " + JSON.stringify(entry.muted);
    }
    return null;
  }

  function load() {
    let store;
    let text;
    try {
      store = window.localStorage;
      text = store.getItem(KEY);
    } catch (e) {
      return;  // no storage: the volume lasts as long as the page
    }
    if (text === null) return;
    const wrong = problem(text);
    if (wrong === null) {
      const entry = JSON.parse(text);
      volume = entry.volume;
      muted = entry.muted;
      return;
    }
    // Put aside, never lost; the page starts at full volume.
    const aside = KEY + ".damaged-" + Date.now();
    try {
      store.setItem(aside, text);
      store.removeItem(KEY);
      tell("The volume kept in this browser under \"" + KEY + "\" is damaged: " + wrong +
        ". It is kept aside under \"" + aside + "\"; the sound starts at full volume.");
    } catch (e) {
      tell("The volume kept in this browser under \"" + KEY + "\" is damaged: " + wrong + ".");
    }
  }

  function save() {
    try {
      window.localStorage.setItem(KEY, JSON.stringify({ volume, muted }));
    } catch (e) {
      // The volume lasts as long as the page.
    }
  }

  function apply() {
    slider.value = String(volume);
    slider.setAttribute("aria-valuetext", muted ? "muted" : volume + " %");
    muteButton.textContent = muted ? "Unmute" : "Mute";
    muteButton.setAttribute("aria-pressed", muted ? "true" : "false");
    if (gain !== null) gain.gain.value = muted ? 0 : volume / 100;
  }

  load();
  apply();
  slider.addEventListener("input", () => {
    volume = Number(slider.value);
    muted = false;
    apply();
    save();
  });
  muteButton.addEventListener("click", () => {
    muted = !muted;
    apply();
    save();
  });

  let started = false;
  window.formationVolume = {
    // Where the sound goes: through the volume to the speakers. One for each audio context.
    output: (audio) => {
      if (gain === null || gain.context !== audio) {
        gain = audio.createGain();
        gain.connect(audio.destination);
        apply();
      }
      return gain;
    },
    soundStarted: () => {
      started = true;
      soundNote.hidden = true;
    },
    padWithoutSound: () => {
      if (started) return;
      soundNote.textContent = "The sound starts at a key, a click or a tap on the page: a " +
        "gamepad's buttons cannot start it in this browser.";
      soundNote.hidden = false;
    },
    // For tests: the gain the sound goes through now.
    level: () => (muted ? 0 : volume / 100),
  };
})();
