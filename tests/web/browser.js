"use strict";
// Debian's chromium, headless, driven by puppeteer-core (which downloads no browser), on the
// page as the test's own server gives it; every request the page and its workers make is
// recorded, and any that would leave 127.0.0.1 is refused.
const puppeteer = require("puppeteer-core");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

// CHROMIUM names the browser; else the chromium on PATH. Missing, the test fails.
function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    throw new Error("no chromium on PATH (scripts/install-deps installs Debian's)");
  }
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "maravox-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                `--user-data-dir=${profile}`];
  if (process.getuid() === 0) args.push("--no-sandbox");  // chromium's sandbox refuses root
  const browser = await puppeteer.launch({ executablePath: chromium(), headless: true, args });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens `url` in a new tab. Resolves to { page, requests, foreign }: the URLs of every request,
// and of those refused for leaving the page's origin on 127.0.0.1.
async function open(browser, url) {
  const page = await browser.newPage();
  const origin = new URL(url).origin;
  const requests = [], foreign = [];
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
  return { page, requests, foreign };
}

// Waits for the page's run number `run` to end; resolves to the run's text under the screen.
async function runText(page, run) {
  await page.waitForFunction(
    (run) => document.body.dataset.run === String(run) && document.body.dataset.state !== "running",
    { timeout: 30000 }, run);
  const state = await page.$eval("body", (body) => body.dataset.state);
  if (state !== "done") throw new Error(await page.$eval("#status", (status) => status.textContent));
  return page.$eval("#text", (text) => text.textContent);
}

module.exports = { launch, open, runText };
