// The picture sharp-scaled on the graphics card: the 320 x 200 picture as a texture, and a
// fragment shader that gives each device pixel of the canvas what the window's sharp scaler
// (src/host/picture/sharp_scaler.cpp) gives it, in the same integer steps, so that the two agree
// to the bit. The page's thread then only hands over the changed rows. Loaded before page.js;
// window.formationSharpGL.attach(canvas) is null where WebGL 2 is missing or drawn by the
// processor (a software renderer costs more than the program's own scaling): the program
// scales the picture itself then.
"use strict";

(function () {
  const WIDTH = 320;
  const HEIGHT = 200;

  const VERTEX = `#version 300 es
void main() {
  // One triangle that covers the whole canvas.
  vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  gl_Position = vec4(corner, 0.0, 1.0);
}`;

  const FRAGMENT = `#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D picture;
uniform ivec2 dest;
out vec4 colour;

// As sharp_axis: the source pixel a destination pixel shows, and the share (of 256) of the next
// one blended in. In units where a destination pixel is s long and a source pixel d long.
ivec2 step_of(int i, int s, int d) {
  int begin = i * s;
  int end = begin + s;
  int index = begin / d;
  int seam = (index + 1) * d;
  int weight = 0;
  if (seam < end && index + 1 < s) weight = (min(end - seam, s) * 256 + s / 2) / s;
  if (weight >= 256) {
    index += 1;
    weight = 0;
  }
  return ivec2(index, weight);
}

ivec3 at(int x, int y) {
  return ivec3(round(texelFetch(picture, ivec2(x, y), 0).rgb * 255.0));
}

// As blend_pixels: channel by channel, with weight / 256 of q.
ivec3 blend(ivec3 p, ivec3 q, int weight) {
  return (p * (256 - weight) + q * weight) >> 8;
}

ivec3 across(ivec2 column, int y) {
  ivec3 p = at(column.x, y);
  if (column.y == 0) return p;
  return blend(p, at(column.x + 1, y), column.y);
}

void main() {
  int x = int(gl_FragCoord.x);
  int y = dest.y - 1 - int(gl_FragCoord.y);  // the canvas's rows top down
  ivec2 column = step_of(x, ${WIDTH}, dest.x);
  ivec2 row = step_of(y, ${HEIGHT}, dest.y);
  ivec3 a = across(column, row.x);
  ivec3 shown = row.y == 0 ? a : blend(a, across(column, row.x + 1), row.y);
  colour = vec4(vec3(shown) / 255.0, 1.0);
}`;

  function compile(gl, type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
      throw new Error(gl.getShaderInfoLog(shader));
    }
    return shader;
  }

  // Whether WebGL 2 is there and drawn by a graphics card, asked of a canvas of its own (a canvas
  // keeps the first kind of context it gives).
  function hardware() {
    const gl = document.createElement("canvas").getContext("webgl2");
    if (gl === null) return false;
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const renderer = info !== null ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
    const lose = gl.getExtension("WEBGL_lose_context");
    if (lose !== null) lose.loseContext();
    return !/swiftshader|llvmpipe|softpipe|software/i.test(renderer);
  }

  // `always`: even on a software renderer (for tests).
  function attach(canvas, always) {
    if (!always && !hardware()) return null;
    const gl = canvas.getContext("webgl2", {
      alpha: false, antialias: false, depth: false, stencil: false,
      // Drawn only when the picture changes: what is shown stays, and tests can read it.
      preserveDrawingBuffer: true,
    });
    if (gl === null) return null;
    // The whole picture, kept to give a restored context.
    const kept = new Uint8Array(WIDTH * HEIGHT * 4);
    let program = null;
    let destUniform = null;

    function setUp() {
      program = gl.createProgram();
      gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, VERTEX));
      gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, FRAGMENT));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
        throw new Error(gl.getProgramInfoLog(program));
      }
      gl.useProgram(program);
      destUniform = gl.getUniformLocation(program, "dest");
      gl.bindVertexArray(gl.createVertexArray());
      const texture = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, WIDTH, HEIGHT, 0, gl.RGBA, gl.UNSIGNED_BYTE, kept);
      gl.uniform1i(gl.getUniformLocation(program, "picture"), 0);
    }
    try {
      setUp();
    } catch (e) {
      console.warn("formation: the picture is scaled without the graphics card:", e.message);
      return null;
    }

    let lost = false;
    canvas.addEventListener("webglcontextlost", (event) => {
      event.preventDefault();
      lost = true;
    });
    canvas.addEventListener("webglcontextrestored", () => {
      lost = false;
      setUp();
      present();
    });

    function present() {
      if (lost) return;
      gl.viewport(0, 0, canvas.width, canvas.height);
      gl.uniform2i(destUniform, canvas.width, canvas.height);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
    }

    return {
      // Rows [y, y + height) of the 320 x 200 RGBA picture changed; `rows` holds them.
      update(rows, y, height) {
        kept.set(rows, y * WIDTH * 4);
        if (lost) return;
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, y, WIDTH, height, gl.RGBA, gl.UNSIGNED_BYTE, rows);
      },
      // The canvas at `width` x `height` device pixels, drawn again.
      present(width, height) {
        if (width > 0 && height > 0 && (canvas.width !== width || canvas.height !== height)) {
          canvas.width = width;
          canvas.height = height;
        }
        present();
      },
    };
  }

  window.formationSharpGL = { attach };
})();
