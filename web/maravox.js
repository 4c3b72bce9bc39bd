"use strict";
// The page's own script: runs MARAVOX.COM in the emulators package's DOSBox (a WebAssembly
// build in a worker) on the sample library as the page opens, or on a library that the user
// chooses or drops on the screen, handed in as PATCHLIB.DAT. It draws the DOS screen on the
// canvas and repeats the program's text, as DOS wrote it (CR LF line ends), under it.

// DOSBox raises no event when the autoexec ends, so lines echoed before and after the
// program mark where its text begins and ends; CLS clears the first, and the welcome box.
const begins = "MARAVOX.COM starts";
const ends = "[MARAVOX.COM has returned to DOS]";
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

// Draws a frame that the emulator gives as RGBA, or as RGB.
function draw(context, width, height, rgb, rgba) {
  const image = context.createImageData(width, height);
  if (rgba) image.data.set(rgba);
  else for (let from = 0, to = 0; from < rgb.length; from += 3, to += 4) {
    image.data[to] = rgb[from];
    image.data[to + 1] = rgb[from + 1];
    image.data[to + 2] = rgb[from + 2];
    image.data[to + 3] = 255;
  }
  context.putImageData(image, 0, 0);
}

// Runs MARAVOX.COM on `library`, the bytes of a patch library called `name` on the page.
async function run(name, library) {
  const id = ++runs;
  const previous = running;
  running = null;
  if (previous) await previous.exit().catch(() => {});
  document.body.dataset.run = id;
  document.body.dataset.state = "running";
  const size = `${library.length} bytes`;  // the worker takes the bytes away from `library`
  status.textContent = `Running MARAVOX.COM on ${name} (${size})…`;
  text.textContent = "";
  try {
    const ci = await emulators.dosboxWorker([
      { path: "MARAVOX.COM", contents: (await program).slice() },  // a copy for the worker
      { path: "PATCHLIB.DAT", contents: library },
      config,
    ]);
    if (id !== runs) return void ci.exit();
    running = ci;
    const context = screen.getContext("2d");
    let width = 0, height = 0, within = false, output = "";
    ci.events().onFrameSize((w, h) => {
      [width, height] = [screen.width, screen.height] = [w, h];
    });
    ci.events().onFrame((rgb, rgba) => {
      if (id === runs && (rgb || rgba) && width) draw(context, width, height, rgb, rgba);
    });
    ci.events().onStdout((line) => {
      if (id !== runs) return;
      if (!within) {
        within = line.includes(begins);
        return;
      }
      const end = line.indexOf(ends);
      output += end < 0 ? line : line.slice(0, end);
      text.textContent = output;
      if (end >= 0) {
        status.textContent = `MARAVOX.COM ran on ${name} (${size}).`;
        document.body.dataset.state = "done";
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
chooser.addEventListener("change", () => runFile(chooser.files[0]));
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
