// The score board (formation-board) on the page: shown only when the page's settings name one
// (?board=URL, or "formation.board" kept in this browser); without one the page asks nothing of
// any board. What a board answers is shown as text, never as markup.
(() => {
  "use strict";

  const SETTING_KEY = "formation.board";
  const LEVELS = 5;
  const SHOWN = 10;  // entries a level

  // https, or plain http to this machine only; no user or password in it.
  function checkedBoard(text) {
    let url;
    try {
      url = new URL(text);
    } catch (e) {
      return { error: "The score board's address \"" + text + "\" is not a URL." };
    }
    if (url.username !== "" || url.password !== "") {
      return { error: "The score board's address holds a user or a password; none is sent." };
    }
    const local = ["127.0.0.1", "localhost", "[::1]"].includes(url.hostname);
    if (url.protocol !== "https:" && !(url.protocol === "http:" && local)) {
      return { error: "The score board's address must be https:// (plain http only to this machine)." };
    }
    if (url.search !== "" || url.hash !== "") {
      return { error: "The score board's address takes no query or fragment." };
    }
    return { url: url.href.replace(/\/+$/, "") };
  }

  function boardSetting() {
    const given = new URLSearchParams(window.location.search).get("board");
    if (given !== null) return given;
    try {
      return window.localStorage.getItem(SETTING_KEY) || "";
    } catch (e) {
      return "";
    }
  }

  const section = document.getElementById("board");
  const levelSelect = document.getElementById("board-level");
  const list = document.getElementById("board-entries");
  const note = document.getElementById("board-note");
  const state = { board: "", level: 1, shown: 0, error: "" };

  function show(entries) {
    list.replaceChildren();
    for (const entry of entries.slice(0, SHOWN)) {
      const item = document.createElement("li");
      const initials = typeof entry.initials === "string" && entry.initials !== ""
        ? entry.initials : "---";
      item.textContent = initials + " " + Number(entry.score);
      list.append(item);
    }
    state.shown = Math.min(entries.length, SHOWN);
    note.textContent = entries.length === 0 ? "No verified game at this level yet." : "";
  }

  async function load() {
    const level = state.level;
    try {
      const answer = await fetch(state.board + "/api/board?level=" + level + "&limit=" + SHOWN,
        { credentials: "omit" });
      const body = await answer.json();
      if (!answer.ok) throw new Error(typeof body.error === "string" ? body.error : answer.status);
      if (level !== state.level) return;  // another level was chosen meanwhile
      show(Array.isArray(body.entries) ? body.entries : []);
      state.error = "";
    } catch (e) {
      state.error = "The score board could not be read (" + e.message + ").";
      note.textContent = state.error;
    }
  }

  const setting = boardSetting();
  if (setting !== "" && section !== null) {
    const checked = checkedBoard(setting);
    section.hidden = false;
    if (checked.error) {
      state.error = checked.error;
      note.textContent = checked.error;
    } else {
      state.board = checked.url;
      for (let level = 1; level <= LEVELS; ++level) {
        const option = document.createElement("option");
        option.value = String(level);
        option.textContent = "level " + level;
        levelSelect.append(option);
      }
      levelSelect.addEventListener("change", () => {
        state.level = Number(levelSelect.value);
        load();
      });
      load();
    }
  }

  // For tests and the curious.
  window.formationBoard = {
    get board() {
      return state.board;
    },
    get error() {
      return state.error;
    },
    get shown() {
      return state.shown;
    },
    reload: load,
  };
})();
