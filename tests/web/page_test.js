"use strict";
// The page in a real browser, run after run as a user meets it: what MARAVOX.COM writes there,
// on the sample library as the page opens and on libraries the user hands in, is what the DOS
// build writes under Debian's DOSBox for the same library, byte for byte; the DOS screen is
// blank as each run starts and, read from a screenshot, shows each run's text when it ends;
// the page fits its window, down to a phone's, where the screen is scaled with its thin strokes
// kept; its controls are 44 px high or more, and it has no moderate or graver accessibility
// fault; and it fetches nothing from beyond 127.0.0.1.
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
const { screenDifferences } = require("./screen.js");
const { lostStrokes } = require("./scaling.js");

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

// Run in each document the tab loads, before the page's script: notes, as each run starts
// (its number set on the page), how many pixels of the screen are lit, in `litAtStart`.
// The page's script goes on to the emulator before this is called, so it sees the screen as
// the run left it before any frame of its own.
function noteTheScreenAtEachStart() {
  window.litAtStart = {};
  new MutationObserver(() => {
    const run = document.body.dataset.run;
    if (run in litAtStart) return;
    const screen = document.getElementById("screen");
    const { data } = screen.getContext("2d").getImageData(0, 0, screen.width, screen.height);
    let lit = 0;
    for (let at = 0; at < data.length; at += 4) if (data[at] + data[at + 1] + data[at + 2] > 192) lit++;
    litAtStart[run] = lit;
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ["data-run"] });
}

const dots = (text) => (text.match(/Loading patches\.(\.*)/) || ["", ""])[1].length;

// Waits for run `run` of the tab to end, and checks it as the user meets it: the text under
// the screen, the DOS screen itself and the status line, for `library` called `name`; and
// that the screen was blank as the run started.
async function checkRun(tab, run, name, library) {
  const expected = dosOutput(library);
  assert.match(expected, /^Program Started\.\r\n[^]*\r\nProgram ended\.\r\n/);
  assert.equal(await runText(tab, run), expected, `the text of run ${run}, on ${name}`);
  const lit = await tab.page.evaluate((run) => litAtStart[run], run);
  assert.equal(lit, 0, `lit pixels on the screen as run ${run} started, on ${name}`);
  const found = await screenDifferences(tab.page, expected);
  assert.deepEqual(found.slice(0, 8), [],
                   `the screen after run ${run}, on ${name} (${dots(expected)} dots)`);
  const status = await tab.page.$eval("#status", (status) => status.textContent);
  assert.equal(status, `MARAVOX.COM ran on ${name} (${library.length.toLocaleString("en")} ` +
                       "bytes) and has returned to DOS.");
}

// Hands `library` to the page's file chooser, as the file `name`.
async function choose(page, name, library) {
  const file = path.join(work, name);
  fs.writeFileSync(file, library);
  await (await page.$("#library")).uploadFile(file);
}

// The moderate, serious and critical accessibility violations that axe-core finds on the
// page: among the moderate ones, content outside the landmarks and a page with no main one.
async function accessibilityFaults(page) {
  await page.addScriptTag({ path: require.resolve("axe-core") });
  const { violations } = await page.evaluate(() => axe.run());
  return violations.filter((violation) => violation.impact !== "minor")
    .map((violation) => `${violation.id}: ${violation.help} (${violation.nodes.length})`);
}

// How far the page is wider than its window, the canvas's shown size, and the controls lower
// than the 44 px that a finger needs.
const layout = (page) => page.evaluate(() => {
  const screen = document.getElementById("screen").getBoundingClientRect();
  const low = [...document.querySelectorAll("button, input, select, textarea")]
    .map((control) => [control.id, control.getBoundingClientRect().height])
    .filter(([, height]) => height < 44);
  return { overflow: document.documentElement.scrollWidth - window.innerWidth,
           screen: [Math.round(screen.width), Math.round(screen.height)], low };
});

const sample = fs.readFileSync(env("MARAVOX_SAMPLE_LIBRARY"));
const mine = Buffer.alloc(4444, "a patch\n");  // 44 dots
const libraries = [
  ["crlf.dat", Buffer.from("patch one\r\n".repeat(40))],
  ["ctrl-z.dat", Buffer.concat([Buffer.alloc(150, "a"), Buffer.from("\x1a"), Buffer.alloc(5000, "b")])],
  ["empty.dat", Buffer.alloc(0)],
  ["over-64k.dat", Buffer.from("0123456789abcd\r\n".repeat(4500))],
];
const long = Buffer.alloc(1 << 20, "patch ");  // 1 MiB: 10,381 dots, over 130 rows

test("every run shows on the screen and under it, from the first to those after a reload", () =>
  withTab(site, async (tab) => {
    const { page, requests, foreign, failed } = tab;
    await checkRun(tab, 1, "the sample library", sample);
    await choose(page, "mine.dat", mine);
    await checkRun(tab, 2, "mine.dat", mine);
    await choose(page, "mine.dat", mine);  // the same file again runs again
    await checkRun(tab, 3, "mine.dat", mine);
    await page.click("#again");
    await checkRun(tab, 4, "the sample library", sample);

    await page.reload();
    await checkRun(tab, 1, "the sample library", sample);
    let run = 1;
    for (const [name, library] of libraries) {
      await choose(page, name, library);
      await checkRun(tab, ++run, name, library);
    }
    // A drop, as the browser gives it: a DataTransfer holding the file.
    const [, dropped] = libraries[1];
    await page.$eval("#screen", (screen, bytes) => {
      const files = new DataTransfer();
      files.items.add(new File([new Uint8Array(bytes)], "dropped.dat"));
      screen.dispatchEvent(new DragEvent("drop", { dataTransfer: files, bubbles: true }));
    }, [...dropped]);
    await checkRun(tab, ++run, "dropped.dat", dropped);

    await choose(page, "long.dat", long);
    await checkRun(tab, ++run, "long.dat", long);
    assert.deepEqual(await layout(page), { overflow: 0, screen: [640, 400], low: [] }, "at 1280 px");
    assert.deepEqual(await accessibilityFaults(page), [], "at 1280 px");
    for (const width of [400, 360]) {  // a phone's: the screen as wide as the text, 16 px each side
      await page.setViewport({ width, height: 800, hasTouch: true });
      const shown = (width - 32) * 400 / 640;
      assert.deepEqual(await layout(page),
                       { overflow: 0, screen: [width - 32, Math.round(shown)], low: [] },
                       `at ${width} px`);
      const { lost, judged } = await lostStrokes(page);
      assert.ok(judged >= 100, `${judged} thin strokes judged at ${width} px`);
      assert.deepEqual(lost.slice(0, 8), [], `${lost.length} of ${judged} thin strokes at ${width} px`);
    }
    assert.deepEqual(await accessibilityFaults(page), [], "at 360 px");

    // On a phone: the button by touch, and by the keyboard from the top of the page.
    await page.tap("#again");
    assert.equal(await runText(tab, ++run), dosOutput(sample), "tapped");
    await page.click("h1");  // where the keyboard's way through the page starts
    const focused = [];
    for (let step = 0; step < 2; step++) {
      await page.keyboard.press("Tab");
      focused.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(focused, ["again", "library"], "the controls by the keyboard");
    await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    await page.keyboard.up("Shift");
    await page.keyboard.press("Enter");
    assert.equal(await runText(tab, ++run), dosOutput(sample), "by the keyboard");

    // Every link of the page names a file that it has.
    const links = await page.$$eval("a[href]", (links) => links.map((link) => link.href));
    assert.ok(links.length >= 3, `links: ${links}`);
    for (const link of links) {
      const status = await page.evaluate((link) => fetch(link).then((answer) => answer.status), link);
      assert.equal(status, 200, link);
    }
    assert.deepEqual(foreign, []);
    assert.deepEqual(failed, []);
    // The emulator's files came through the interception too.
    for (const file of ["MARAVOX.COM", "PATCHLIB.DAT", "wdosbox.js", "wdosbox.wasm"])
      assert.ok(requests.some((url) => url.endsWith("/" + file)), `no request for ${file}`);
  }, noteTheScreenAtEachStart));
