"use strict";
// The page in a real browser: what MARAVOX.COM writes there, on the sample library as the page
// opens and on libraries the user hands in, is what the DOS build writes under Debian's DOSBox
// for the same library, byte for byte; and the page fetches nothing from beyond 127.0.0.1.
//
// MARAVOX_WEB_DIR is the page's folder, MARAVOX_SAMPLE_LIBRARY the sample it should hold;
// MARAVOX_DOS_PROGRAM, DOSBOX_PROGRAM and DOSBOX_CONFIG run the DOS build.
const test = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { withTab, runText } = require("./browser.js");

const env = (name) => {
  if (!process.env[name]) throw new Error(`${name} is not set`);
  return process.env[name];
};
const site = env("MARAVOX_WEB_DIR");
if (!fs.existsSync(path.join(site, "index.html"))) throw new Error(`${site} has no page: make web`);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "maravox-web-test-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));

// What the DOS build writes to a file for `library` under Debian's DOSBox.
function dosOutput(library) {
  const drive = fs.mkdtempSync(path.join(work, "drive-"));
  fs.copyFileSync(env("MARAVOX_DOS_PROGRAM"), path.join(drive, "MARAVOX.COM"));
  fs.writeFileSync(path.join(drive, "PATCHLIB.DAT"), library);
  execFileSync("timeout", ["-s", "KILL", "20", env("DOSBOX_PROGRAM"), "-conf", env("DOSBOX_CONFIG"),
                           "-c", `mount c ${drive}`, "-c", "c:", "-c", "MARAVOX > OUT.TXT",
                           "-c", "exit"],
               { env: { ...process.env, SDL_VIDEODRIVER: "dummy", SDL_AUDIODRIVER: "dummy" },
                 stdio: "ignore" });
  return fs.readFileSync(path.join(drive, "OUT.TXT"), "latin1");
}

test("the sample runs as the page opens and again at the button, all from 127.0.0.1", () =>
  withTab(site, async (tab) => {
    const { page, requests, foreign } = tab;
    const sample = fs.readFileSync(env("MARAVOX_SAMPLE_LIBRARY"));
    const expected = dosOutput(sample);
    assert.match(expected, /^Program Started\.\r\n[^]*\r\nProgram ended\.\r\n/);
    assert.equal(await runText(tab, 1), expected);
    // The screen shows text, and none of the blue of DOSBox's welcome box.
    const screen = () => {
      const canvas = document.getElementById("screen");
      const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      let lit = 0, blue = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 0) lit++;
        if (pixels[i + 2] > 100 && pixels[i] < 60 && pixels[i + 1] < 60) blue++;
      }
      return { lit, blue };
    };
    await page.waitForFunction(`(${screen})().lit > 5000`, { timeout: 5000 }).catch(() => {});
    const { lit, blue } = await page.evaluate(screen);
    assert.ok(lit > 5000 && blue === 0, `screen: ${lit} pixels lit, ${blue} blue`);
    await page.click("#again");
    assert.equal(await runText(tab, 2), expected);
    assert.deepEqual(foreign, []);
    assert.deepEqual(tab.failed, []);
    // The emulator's files came through the interception too.
    for (const file of ["MARAVOX.COM", "PATCHLIB.DAT", "wdosbox.js", "wdosbox.wasm"])
      assert.ok(requests.some((url) => url.endsWith("/" + file)), `no request for ${file}`);
  }));

const libraries = [
  ["CR LF text", Buffer.from("patch one\r\n".repeat(40))],
  ["an early Ctrl-Z", Buffer.concat([Buffer.alloc(150, "a"), Buffer.from("\x1a"),
                                     Buffer.alloc(5000, "b")])],
  ["an empty file", Buffer.alloc(0)],
  ["one over 64 KiB", Buffer.from("0123456789abcd\r\n".repeat(4500))],
];

test("a library chosen, or dropped on the screen, runs as PATCHLIB.DAT", () =>
  withTab(site, async (tab) => {
    const { page, foreign } = tab;
    await runText(tab, 1);  // the sample's run, before the user's
    const chooser = await page.$("#library");
    let run = 1;
    for (const [name, library] of libraries) {
      const file = path.join(work, `library ${run}.dat`);
      fs.writeFileSync(file, library);
      await chooser.uploadFile(file);
      assert.equal(await runText(tab, ++run), dosOutput(library), name);
    }
    // A drop, as the browser gives it: a DataTransfer holding the file.
    const dropped = libraries[1][1];
    await page.$eval("#screen", (screen, bytes) => {
      const files = new DataTransfer();
      files.items.add(new File([new Uint8Array(bytes)], "dropped.dat"));
      screen.dispatchEvent(new DragEvent("drop", { dataTransfer: files, bubbles: true }));
    }, [...dropped]);
    assert.equal(await runText(tab, ++run), dosOutput(dropped), "dropped");
    assert.deepEqual(foreign, []);
  }));
