"use strict";
// The page's own script: runs MARAVOX.COM in the emulators package's DOSBox (a WebAssembly
// build in a worker) on the sample library as the page opens, or on a library that the user
// chooses or drops on the screen, handed in as PATCHLIB.DAT. It draws the DOS screen on the
// canvas and repeats the program's text, as DOS wrote it (CR LF line ends), under it.

// DOSBox raises no event when the autoexec ends, so lines echoed before and after the
// program mark where its text begins and ends. CLS clears the first, and the welcome box; the
// second is written black on black (DOSBox's console takes ANSI colours), so that the screen
// shows only what the program wrote, then the DOS prompt.
const begins = "MARAVOX.COM starts";
const ends = "\x1b[30;40m[MARAVOX.COM has returned to DOS]\x1b[0m";
const config = `[dosbox]
memsize=16
[cpu]
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[autoexec]
@echo off
mount c .
c:
echo ${begins}
cls
MARAVOX
echo ${ends}
`;

const screen = document.getElementById("screen");
const text = document.getElementById("text");
const status = document.getElementById("status");
const chooser = document.getElementById("library");

// The emulator's files sit beside the page, wherever the page is served from.
emulators.pathPrefix = new URL(".", document.baseURI).href;

async function fetched(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

const program = fetched("MARAVOX.COM");
let running = null;  // the emulator of the latest run
let runs = 0;        // events of an older run are ignored

// Draws a frame of `width` x `height` that the emulator gives as RGBA, or as RGB, sizing the
// canvas to it first.
function draw(width, height, rgb, rgba) {
  if (screen.width !== width || screen.height !== height)
    [screen.width, screen.height] = [width, height];
  const context = screen.getContext("2d");
  const image = context.createImageData(width, height);
  if (rgba) image.data.set(rgba.subarray(0, image.data.length));
  else for (let from = 0, to = 0; to < image.data.length; from += 3, to += 4) {
    image.data[to] = rgb[from];
    image.data[to + 1] = rgb[from + 1];
    image.data[to + 2] = rgb[from + 2];
    image.data[to + 3] = 255;
  }
  context.putImageData(image, 0, 0);
}

// Blanks the screen, so that it never shows an older run while a new one starts.
function blank() {
  const context = screen.getContext("2d");
  context.fillStyle = "#000";
  context.fillRect(0, 0, screen.width, screen.height);
}

// Runs MARAVOX.COM on `library`, the bytes of a patch library called `name` on the page.
async function run(name, library) {
  const id = ++runs;
  const previous = running;
  running = null;
  document.body.dataset.run = id;
  document.body.dataset.state = "running";
  const size = `${library.length.toLocaleString("en")} bytes`;  // the worker takes the bytes
  status.textContent = `Running MARAVOX.COM on ${name} (${size})…`;
  text.textContent = "";
  blank();
  if (previous) await previous.exit().catch(() => {});
  try {
    const ci = await emulators.dosboxWorker([
      { path: "MARAVOX.COM", contents: (await program).slice() },  // a copy for the worker
      { path: "PATCHLIB.DAT", contents: library },
      config,
    ]);
    if (id !== runs) return void ci.exit();
    running = ci;
    // The frame size is asked of the emulator at each frame: its own event for it may come
    // before this script listens.
    ci.events().onFrame((rgb, rgba) => {
      if (id === runs && (rgb || rgba)) draw(ci.width(), ci.height(), rgb, rgba);
    });
    // All that DOS wrote, from which the program's text is cut: it begins after the line
    // `begins` and ends where `ends` begins. The text under the screen follows at most once
    // a frame, since a long library writes thousands of dots one by one.
    let written = "", start = -1, pending = false;
    const show = (end) => void (text.textContent = written.slice(start, end));
    ci.events().onStdout((message) => {
      if (id !== runs) return;
      const searched = Math.max(0, written.length - ends.length);
      written += message;
      if (start < 0) {
        const line = written.indexOf(begins + "\r\n");
        if (line < 0) return;
        start = line + begins.length + 2;
      }
      const end = written.indexOf(ends, Math.max(start, searched));
      if (end >= 0) {
        show(end);
        status.textContent = `MARAVOX.COM ran on ${name} (${size}) and has returned to DOS.`;
        document.body.dataset.state = "done";
      } else if (!pending) {
        pending = true;
        requestAnimationFrame(() => {
          pending = false;
          if (id === runs && document.body.dataset.state === "running") show();
        });
      }
    });
  } catch (error) {
    if (id !== runs) return;
    status.textContent = `The emulator failed: ${error.message}`;
    document.body.dataset.state = "failed";
  }
}

async function runSample() {
  try {
    await run("the sample library", await fetched("PATCHLIB.DAT"));
  } catch (error) {
    document.body.dataset.run = ++runs;
    status.textContent = `The sample library could not be loaded: ${error.message}`;
    document.body.dataset.state = "failed";
  }
}

async function runFile(file) {
  if (file) await run(file.name, new Uint8Array(await file.arrayBuffer()));
}

document.getElementById("again").addEventListener("click", runSample);
chooser.addEventListener("change", () => {
  const file = chooser.files[0];
  chooser.value = "";  // so that choosing the same file again runs it again
  runFile(file);
});
screen.addEventListener("dragover", (event) => {
  event.preventDefault();
  screen.classList.add("dropping");
});
screen.addEventListener("dragleave", () => screen.classList.remove("dropping"));
screen.addEventListener("drop", (event) => {
  event.preventDefault();
  screen.classList.remove("dropping");
  runFile(event.dataTransfer.files[0]);
});
runSample();
