// Sharing a game from the page: "Copy a link" puts the whole recording into the link's fragment
// (#rec=, the text compressed with the browser's own CompressionStream, then base64url), so that
// the link replays the game in any browser with no server; "Save the recording" downloads it as
// a file that the native program reads. The fragment never reaches a server.
"use strict";

(function () {
  const PREFIX = "#rec=";
  const FORMAT = "deflate-raw";
  // A link decompresses to at most the native reader's cap on recordings (file_access.hpp).
  const RECORDING_CAP_BYTES = 32 * 1024 * 1024;

  function toBase64url(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  // Null for text that is not base64url.
  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function pipe(bytes, transform) {
    const stream = new Blob([bytes]).stream().pipeThrough(transform);
    const reader = stream.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const part = await reader.read();
      if (part.done) break;
      size += part.value.length;
      if (size > RECORDING_CAP_BYTES) {
        reader.cancel().catch(() => {});
        throw new Error("it holds more than " + RECORDING_CAP_BYTES / (1024 * 1024) + " MB");
      }
      parts.push(part.value);
    }
    return new Uint8Array(await new Blob(parts).arrayBuffer());
  }

  // The recording's compact form, which the native reader takes as well: no comments, and each
  // event's tick as "+N", N ticks after the event line before (a tick that goes back stays as it
  // is, for the reader to refuse). A ten-minute game's link is then about a third as long.
  function compact(text) {
    let previous = 0;
    const lines = [];
    for (const line of text.split("\n")) {
      if (line.startsWith("#")) continue;
      const event = /^(\d+)( .*)$/.exec(line);
      if (event === null) {
        lines.push(line);
        continue;
      }
      const tick = Number(event[1]);
      lines.push(Number.isSafeInteger(tick) && tick >= previous ? "+" + (tick - previous) + event[2]
        : line);
      if (Number.isSafeInteger(tick)) previous = tick;
    }
    return lines.join("\n");
  }

  // The fragment that carries `text`.
  async function encode(text) {
    const packed = await pipe(new TextEncoder().encode(compact(text)),
      new CompressionStream(FORMAT));
    return PREFIX + toBase64url(packed);
  }

  // The recording a fragment carries; rejects with the reason it cannot be read. What it
  // decompresses to is checked line by line by the program, as any recording is.
  async function decode(fragment) {
    const bytes = fromBase64url(fragment.slice(PREFIX.length));
    if (bytes === null) throw new Error("its text is not base64url");
    let plain;
    try {
      plain = await pipe(bytes, new DecompressionStream(FORMAT));
    } catch (e) {
      if (/ MB$/.test(e.message)) throw e;
      throw new Error("it does not decompress (" + e.message + ")");
    }
    try {
      return new TextDecoder("utf-8", { fatal: true }).decode(plain);
    } catch (e) {
      throw new Error("it is not UTF-8 text");
    }
  }

  // The recording of this page's link, as a promise of its text; null when the link has none.
  function linkedRecording() {
    const hash = window.location.hash;
    if (!hash.startsWith(PREFIX)) return null;
    return decode(hash).catch((e) => {
      throw new Error("The recording in this link cannot be read: " + e.message + ".");
    });
  }

  // The run being played, as the program records it (empty while a recording is watched).
  function recordingNow() {
    const get = window.Module && window.Module._formation_recording;
    if (typeof get !== "function") return "";
    return window.Module.UTF8ToString(get());
  }

  // The link that replays `text`: this page, with no query, and the fragment.
  async function linkFor(text) {
    const url = new URL(window.location.href);
    url.search = "";
    url.hash = await encode(text);
    return url.href;
  }

  // "2026-12-26T07-15-00Z.formation", as the window names its recordings.
  function fileName(date) {
    return date.toISOString().replace(/\.\d+Z$/, "Z").replace(/:/g, "-") + ".formation";
  }

  function download(text, name) {
    const url = URL.createObjectURL(new Blob([text], { type: "application/x-formation-recording" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }

  const shareLine = document.getElementById("share-line");
  function showLink(href, copied) {
    if (!shareLine) return;
    shareLine.hidden = false;
    shareLine.textContent = "";
    const link = document.createElement("a");
    link.href = href;
    link.textContent = "the link";
    shareLine.append(link, " (" + href.length + " characters)" +
      (copied ? " is copied." : ": copy it from here."));
  }

  // The game played now, or the one watched: either can be passed on.
  function currentText() {
    return recordingNow() || (window.formationWatched ? window.formationWatched() : "");
  }

  async function copyLink(text = currentText()) {
    if (text === "") return "";
    const href = await linkFor(text);
    let copied = false;
    try {
      await navigator.clipboard.writeText(href);
      copied = true;
    } catch (e) {
      copied = false;  // no permission: the link is shown to copy by hand
    }
    showLink(href, copied);
    return href;
  }

  function saveRecording(text = currentText()) {
    if (text === "") return;
    download(text, fileName(new Date()));
  }

  function wire(id, action) {
    const button = document.getElementById(id);
    if (!button) return;
    button.addEventListener("click", () => {
      action();
      // Space and Enter belong to the game, not to the button.
      button.blur();
    });
  }
  wire("copy-link", () => copyLink().catch((e) => console.warn("formation: no link:", e)));
  wire("save-recording", () => saveRecording());

  window.formationShare = {
    encode,
    compact,
    decode,
    linkedRecording,
    linkFor,
    copyLink,
    saveRecording,
    recordingNow,
    download,
    fileName,
  };
})();
