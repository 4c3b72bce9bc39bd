"use strict";
// Writes a PNG of the page after its run on the sample library, from a real page load:
// `node tests/web/screenshot.js FOLDER PNG` (`npm run screenshot` for doc/web-page.png).
const { withTab, runText } = require("./browser.js");

const [folder, png] = process.argv.slice(2);
if (!folder || !png) throw new Error("usage: node tests/web/screenshot.js FOLDER PNG");
withTab(folder, async (tab) => {
  await tab.page.setViewport({ width: 760, height: 600 });
  await runText(tab, 1);
  if (tab.foreign.length) throw new Error(`the page asked for ${tab.foreign.join(", ")}`);
  await tab.page.screenshot({ path: png, fullPage: true });
}).catch((error) => {
  console.error(error.message);
  process.exitCode = 1;
});
