// The page's hall of fame, as the window keeps it: the ten best games of players for each of the
// five levels, each with its score, the initials typed for it (when the game asked), the date,
// its length and the recording that replays it. Kept in the high score's entry of localStorage
// (web/page.js reads and writes that entry, and puts a damaged one aside); this file checks the
// table, places a game in it, bounds what it stores, and shows it with "watch" for each game.
"use strict";

(function () {
  const LEVELS = 5;
  const PER_LEVEL = 10;
  const POINTS_PER_UNIT = 5;
  // localStorage holds about 5 million characters for the whole site: the recordings share at
  // most this much of it; past it the lowest games' recordings go first (the games stay).
  const RECORDINGS_CAP_CHARS = 2 * 1024 * 1024;
  // The window's length of a game: 1,193,182 / 1,310 ticks a second.
  const TICKS_PER_SECOND = 1193182 / 1310;
  const FIELDS = ["level", "units", "initials", "date", "start_tick", "end_tick", "recording"];
  const DATE = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/;

  // What is wrong with a stored table, or null for a good one; `storable` is the initials entry's
  // rule for one character.
  function problem(hall, storable) {
    if (!Array.isArray(hall)) return "its hall must be a list of games";
    const counts = new Array(LEVELS + 1).fill(0);
    const last = new Array(LEVELS + 1).fill(Infinity);
    for (let i = 0; i < hall.length; i++) {
      const game = hall[i];
      const which = "its hall's game " + (i + 1);
      if (game === null || typeof game !== "object" || Array.isArray(game)) {
        return which + " is not a game";
      }
      for (const field of Object.keys(game)) {
        if (!FIELDS.includes(field)) return which + " has a field \"" + field + "\" this page does not know";
      }
      if (!Number.isInteger(game.level) || game.level < 1 || game.level > LEVELS) {
        return which + "'s level must be 1 to 5";
      }
      if (!Number.isInteger(game.units) || game.units < 0 || game.units > 0xFFFF) {
        return which + "'s units must be a whole number from 0 to 65535";
      }
      if (game.initials !== null && !(typeof game.initials === "string" &&
          game.initials.length === 3 && Array.from(game.initials).every((c) => storable(c)))) {
        return which + "'s initials must be 3 characters the initials entry can store, or null";
      }
      if (game.date !== null && !(typeof game.date === "string" && DATE.test(game.date))) {
        return which + "'s date must be a UTC time as 2026-12-26T07:00:00Z, or null";
      }
      if (!Number.isSafeInteger(game.start_tick) || !Number.isSafeInteger(game.end_tick) ||
          game.start_tick < 0 || game.end_tick < game.start_tick) {
        return which + "'s ticks must be whole numbers, its end not before its start";
      }
      if (game.recording !== null && typeof game.recording !== "string") {
        return which + "'s recording must be text, or null";
      }
      if (++counts[game.level] > PER_LEVEL) return "its hall has more than 10 games at level " + game.level;
      if (game.units > last[game.level]) return which + " is above a better game of its level";
      last[game.level] = game.units;
    }
    return null;
  }

  // A copy of `hall` with `game` in its level's place: below every game of its level with as many
  // points (the earlier holder keeps a tie), the eleventh dropped. Returns { hall, place }, place
  // 1..10, or 0 when the game did not make it (then the hall is as it was).
  function add(hall, game) {
    const next = hall.slice();
    if (!(game.level >= 1 && game.level <= LEVELS)) return { hall: next, place: 0 };
    const same = [];
    next.forEach((g, i) => {
      if (g.level === game.level) same.push(i);
    });
    const rank = same.filter((i) => next[i].units >= game.units).length;
    if (rank >= PER_LEVEL) return { hall: next, place: 0 };
    let at;
    if (rank > 0) {
      at = same[rank - 1] + 1;
    } else if (same.length > 0) {
      at = same[0];
    } else {
      // A level's first game goes after the lower levels' games, so that the table reads in order.
      at = next.findIndex((g) => g.level > game.level);
      if (at < 0) at = next.length;
    }
    next.splice(at, 0, game);
    let inLevel = 0;
    const kept = next.filter((g) => g.level !== game.level || ++inLevel <= PER_LEVEL);
    return { hall: kept, place: rank + 1 };
  }

  // The hall within its storage bound: the recordings of the lowest-scoring games dropped first
  // until all of them fit. Returns how many were dropped.
  function bound(hall, cap = RECORDINGS_CAP_CHARS) {
    let total = hall.reduce((n, g) => n + (g.recording ? g.recording.length : 0), 0);
    const byScore = hall.filter((g) => g.recording).sort((a, b) => a.units - b.units);
    let dropped = 0;
    for (const game of byScore) {
      if (total <= cap) break;
      total -= game.recording.length;
      game.recording = null;
      dropped++;
    }
    return dropped;
  }

  // A played game as the program hands it over, as the hall keeps it.
  function entryOf(game, now = new Date()) {
    return {
      level: game.level,
      units: game.units,
      initials: game.initials,
      date: now.toISOString().replace(/\.\d+Z$/, "Z"),
      start_tick: game.startTick,
      end_tick: game.endTick,
      recording: game.recording || null,
    };
  }

  function grouped(points) {
    return String(points).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  }
  function lengthText(ticks) {
    const seconds = Math.floor(ticks / TICKS_PER_SECOND);
    return Math.floor(seconds / 60) + ":" + String(seconds % 60).padStart(2, "0");
  }

  // Watching a kept game: the page plays it as a dropped recording (web/page.js).
  function watch(game, place) {
    const name = "level " + game.level + ", place " + place;
    window.sessionStorage.setItem("formation.dropped-recording",
      JSON.stringify({ name, text: game.recording }));
    const next = new URL(window.location.href);
    next.search = "?replay=dropped";
    next.hash = "";
    window.location.assign(next.href);
  }

  const view = document.getElementById("hall");
  const button = document.getElementById("hall-button");
  let read = () => [];

  function show() {
    if (!view) return;
    const hall = read();
    view.textContent = "";
    const heading = document.createElement("h2");
    heading.textContent = "Hall of fame";
    view.append(heading);
    for (let level = 1; level <= LEVELS; level++) {
      const games = hall.filter((g) => g.level === level);
      const table = document.createElement("table");
      table.className = "hall-level";
      table.dataset.level = String(level);
      const caption = table.createCaption();
      caption.textContent = "Level " + level;
      if (games.length === 0) {
        const row = table.insertRow();
        const cell = row.insertCell();
        cell.colSpan = 6;
        cell.textContent = "no games yet";
      }
      games.forEach((game, i) => {
        const row = table.insertRow();
        const cells = [String(i + 1) + ".", grouped(game.units * POINTS_PER_UNIT),
          game.initials === null ? "---" : game.initials,
          game.date === null ? "" : game.date.slice(0, 16).replace("T", " "),
          lengthText(game.end_tick - game.start_tick)];
        for (const text of cells) row.insertCell().textContent = text;
        const action = row.insertCell();
        if (game.recording) {
          const watchButton = document.createElement("button");
          watchButton.type = "button";
          watchButton.className = "watch";
          watchButton.textContent = "watch";
          watchButton.addEventListener("click", () => watch(game, i + 1));
          action.append(watchButton);
        }
      });
      view.append(table);
    }
  }

  if (button && view) {
    button.addEventListener("click", () => {
      view.hidden = !view.hidden;
      if (!view.hidden) show();
      // Space and Enter belong to the game, not to the button.
      button.blur();
    });
  }

  window.formationHall = {
    problem,
    add,
    bound,
    entryOf,
    // page.js hands over how the stored hall is read; the view reads it when it opens.
    readWith: (reader) => {
      read = reader;
    },
    refresh: () => {
      if (view && !view.hidden) show();
    },
  };
})();
