"use strict";
// Writes a PNG of the page after its run on the sample library, from a real page load:
// `node tests/web/screenshot.js FOLDER PNG` (`npm run screenshot` for doc/web-page.png).
const { serve } = require("./server.js");
const { launch, open, runText } = require("./browser.js");

async function main([folder, png]) {
  if (!folder || !png) throw new Error("usage: node tests/web/screenshot.js FOLDER PNG");
  const server = await serve(folder);
  const { browser, close } = await launch();
  try {
    const { page, foreign } = await open(browser, server.url);
    await page.setViewport({ width: 760, height: 600 });
    await runText(page, 1);
    if (foreign.length) throw new Error(`the page asked for ${foreign.join(", ")}`);
    await page.screenshot({ path: png, fullPage: true });
  } finally {
    await close();
    await server.close();
  }
}

main(process.argv.slice(2)).catch((error) => {
  console.error(error.message);
  process.exitCode = 1;
});
