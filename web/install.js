// Makes the page installable and playable offline: registers the service worker
// (service-worker.js, written by the build). When a new build's worker takes over while the page
// is still untouched, the page loads again at once as the new build; once the player has pressed
// anything, the new build waits for the next visit.
"use strict";

(function () {
  if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
  let touched = false;
  for (const type of ["keydown", "pointerdown", "gamepadconnected"]) {
    window.addEventListener(type, () => {
      touched = true;
    }, { capture: true, once: true });
  }
  // A worker already in charge when the page opened: a later change of worker is a new build.
  const hadWorker = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.addEventListener("controllerchange", () => {
    if (hadWorker && !touched) window.location.reload();
  });
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("service-worker.js").catch(
      (e) => console.warn("formation: the page cannot be kept for offline play:", e.message));
  });
})();
