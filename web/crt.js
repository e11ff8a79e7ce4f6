// The CRT look on the page (?scaling=crt): the 320 x 200 canvas the page draws into, shown
// through a WebGL shader as an RGB monitor of the time shows it at the size on the screen. The
// same design as the window's (src/host/picture/crt_scaler.hpp): the beam's spot a Gaussian
// 0.3 of the line pitch wide, each scan line brightest at its centre with darker gaps between
// lines, and across a line each pixel's light spread softly by the same spot. Without WebGL the
// page keeps its plain canvas.
"use strict";

window.formationCrt = (function () {
  const WIDTH = 320;
  const HEIGHT = 200;
  const SPOT_DEVIATION_LINES = 0.3;
  const MIN_ROWS_PER_LINE = 2.0;

  const VERTEX = `
    attribute vec2 corner;
    varying vec2 place;
    void main() {
      place = vec2(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5);
      gl_Position = vec4(corner, 0.0, 1.0);
    }`;

  // For each screen pixel: the light of the three scan lines nearest, each the sum of its three
  // nearest pixels' boxes blurred by the spot across, weighted by the spot's height at the
  // line's distance. The normal distribution's integral is the logistic curve that fits it.
  const FRAGMENT = `
    precision mediump float;
    uniform sampler2D picture;
    uniform float deviation;  // the spot's height, in line pitches
    uniform float spot;       // the spot's width, in pixels
    varying vec2 place;
    float covered(float x) { return 1.0 / (1.0 + exp(-1.702 * x / spot)); }
    vec3 texel(float column, float line) {
      vec2 at = vec2((clamp(column, 0.0, ${WIDTH - 1}.0) + 0.5) / ${WIDTH}.0,
                     (line + 0.5) / ${HEIGHT}.0);
      return texture2D(picture, at).rgb;
    }
    vec3 across(float u, float line) {
      float j = floor(u);
      vec3 light = vec3(0.0);
      float total = 0.0;
      for (int k = -1; k <= 1; k++) {
        float p = j + float(k);
        float share = (p < 0.0 || p > ${WIDTH - 1}.0) ? 0.0 : covered(u - p) - covered(u - p - 1.0);
        light += texel(p, line) * share;
        total += share;
      }
      return light / total;
    }
    void main() {
      float u = place.x * ${WIDTH}.0;
      float v = place.y * ${HEIGHT}.0;
      float nearest = clamp(floor(v), 0.0, ${HEIGHT - 1}.0);
      vec3 light = vec3(0.0);
      for (int k = -1; k <= 1; k++) {
        float line = nearest + float(k);
        if (line < 0.0 || line > ${HEIGHT - 1}.0) continue;
        float d = (v - (line + 0.5)) / deviation;
        light += across(u, line) * exp(-0.5 * d * d);
      }
      gl_FragColor = vec4(min(light, vec3(1.0)), 1.0);
    }`;

  function compile(gl, kind, text) {
    const shader = gl.createShader(kind);
    gl.shaderSource(shader, text);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
      console.warn("formation: the CRT shader did not compile:", gl.getShaderInfoLog(shader));
      return null;
    }
    return shader;
  }

  // Takes the place of `source` on the page when asked for and WebGL works; returns what the
  // page tells of each change, or null when the page keeps its plain canvas.
  function attach(source, params) {
    if (params.get("scaling") !== "crt") return null;
    const shown = document.createElement("canvas");
    const gl = shown.getContext("webgl", { alpha: false, antialias: false });
    if (gl === null) return null;
    const vertex = compile(gl, gl.VERTEX_SHADER, VERTEX);
    const fragment = compile(gl, gl.FRAGMENT_SHADER, FRAGMENT);
    if (vertex === null || fragment === null) return null;
    const program = gl.createProgram();
    gl.attachShader(program, vertex);
    gl.attachShader(program, fragment);
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
    gl.useProgram(program);

    const corners = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, corners);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]),
                  gl.STATIC_DRAW);
    const corner = gl.getAttribLocation(program, "corner");
    gl.enableVertexAttribArray(corner);
    gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST],
                                 [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
                                 [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE],
                                 [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]])
      gl.texParameteri(gl.TEXTURE_2D, name, value);
    const deviation = gl.getUniformLocation(program, "deviation");
    const spot = gl.getUniformLocation(program, "spot");

    // The shown canvas takes the source's place and its name, so that the page's style sizes
    // it; the source stays, hidden, for the page to draw into.
    shown.setAttribute("aria-label", source.getAttribute("aria-label") || "");
    source.id = "screen-source";
    source.hidden = true;
    shown.id = "screen";
    source.after(shown);

    let due = false;
    function render() {
      due = false;
      const ratio = window.devicePixelRatio || 1;
      const width = Math.max(1, Math.round(shown.clientWidth * ratio));
      const height = Math.max(1, Math.round(shown.clientHeight * ratio));
      if (shown.width !== width || shown.height !== height) {
        shown.width = width;
        shown.height = height;
      }
      const rowsPerLine = height / HEIGHT;
      const lines = SPOT_DEVIATION_LINES * Math.max(1, MIN_ROWS_PER_LINE / rowsPerLine);
      gl.viewport(0, 0, width, height);
      gl.uniform1f(deviation, lines);
      gl.uniform1f(spot, Math.max(lines * rowsPerLine / (width / WIDTH), 1e-3));
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, gl.RGB, gl.UNSIGNED_BYTE, source);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }
    function changed() {
      if (due) return;
      due = true;
      requestAnimationFrame(render);
    }
    new ResizeObserver(changed).observe(shown);
    // For tests: the picture drawn now, read back before the browser shows and clears it.
    function read() {
      render();
      const data = new Uint8Array(shown.width * shown.height * 4);
      gl.readPixels(0, 0, shown.width, shown.height, gl.RGBA, gl.UNSIGNED_BYTE, data);
      return { width: shown.width, height: shown.height, data: Array.from(data) };
    }
    const attached = { changed, read, canvas: shown };
    window.formationCrt.attached = attached;
    return attached;
  }

  return { attach };
})();
