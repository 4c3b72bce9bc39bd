"use strict";
// Debian's chromium, headless, driven by puppeteer-core (which downloads no browser), on the
// page as the test's own server gives it. Every request that the page and its workers make is
// recorded, and any for beyond the page's origin on 127.0.0.1 is refused; the browser's own go
// to the test's server as their proxy, which refuses them.
const puppeteer = require("puppeteer-core");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { serve } = require("./server.js");

// CHROMIUM names the browser; else the chromium on PATH. Missing, the test fails.
function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    throw new Error("no chromium on PATH (scripts/install-deps installs Debian's)");
  }
}

// A browser whose every request that is not for 127.0.0.1 goes to `proxy`.
async function launch(proxy) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "maravox-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                `--user-data-dir=${profile}`, `--proxy-server=http://${proxy}`];
  if (process.getuid() === 0) args.push("--no-sandbox");  // chromium's sandbox refuses root
  const removeProfile = () => fs.rmSync(profile, { recursive: true, force: true });
  try {
    const browser = await puppeteer.launch({ executablePath: chromium(), headless: true, args });
    return { browser, close: () => browser.close().finally(removeProfile) };
  } catch (error) {
    removeProfile();
    throw error;
  }
}

// Opens `url` in a new tab of 1280 x 900, with touch (set later, it reloads the page), where
// the function `everyDocument`, if given, runs first in each document the tab loads. Resolves
// to { page, requests, foreign, failed }: the URLs of every request, of those refused for
// leaving the page's origin on 127.0.0.1, and of those answered with an error.
async function open(browser, url, everyDocument) {
  const page = await browser.newPage();
  if (everyDocument) await page.evaluateOnNewDocument(everyDocument);
  await page.setViewport({ width: 1280, height: 900, hasTouch: true });
  const origin = new URL(url).origin;
  const requests = [], foreign = [], failed = [];
  page.on("response", (response) => {
    if (!response.ok()) failed.push(`${response.status()} ${response.url()}`);
  });
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    const address = request.url();
    requests.push(address);
    const local = address.startsWith(origin + "/") || address.startsWith(`blob:${origin}/`) ||
      address.startsWith("data:");
    if (local) return void request.continue();
    foreign.push(address);
    request.abort();
  });
  await page.goto(url);
  return { page, requests, foreign, failed };
}

// Waits for run number `run` of the page that open() gave to end; resolves to the run's text
// under the screen.
async function runText({ page, failed }, run) {
  const ended = await page
    .waitForFunction(
      (run) => document.body.dataset.run === String(run) && document.body.dataset.state !== "running",
      { timeout: 30000 }, run)
    .then(() => true, () => false);
  const status = await page.$eval("#status", (status) => status.textContent);
  if (!ended) throw new Error(`run ${run} did not end: "${status}"; failed: ${failed.join(", ")}`);
  const state = await page.$eval("body", (body) => body.dataset.state);
  if (state !== "done") throw new Error(`run ${run} failed: ${status}`);
  return page.$eval("#text", (text) => text.textContent);
}

// Serves `folder` (./server.js), opens its page in a browser of its own and calls `body` with
// what open() gives; closes all when `body` is done. `everyDocument` goes to open().
async function withTab(folder, body, everyDocument) {
  const server = await serve(folder);
  try {
    const { browser, close } = await launch(server.proxy);
    try {
      await body(await open(browser, server.url, everyDocument));
    } finally {
      await close();
    }
  } finally {
    await server.close();
  }
}

module.exports = { withTab, runText };
