"use strict";
// Reads the DOS screen as a user sees it, from a screenshot of the page's canvas, and compares
// it with what it should show once a run is over: the program's text as DOS wrote it, wrapped
// at 80 columns and scrolled as the console does, then an empty line and the DOS prompt.
const { PNG } = require("pngjs");

const columns = 80, rows = 25;

// The text cells of a screenshot in `png`: 25 rows of 80 cells, each null where no pixel of it
// is lit, else a key made of its pixels, the same for every cell that shows the same glyph.
function read(png) {
  const { width, height, data } = PNG.sync.read(Buffer.from(png));
  const edge = (cell, cells, size) => Math.round((cell * size) / cells);
  const screen = [];
  for (let row = 0; row < rows; row++) {
    const line = [];
    for (let column = 0; column < columns; column++) {
      let key = "", lit = false;
      for (let y = edge(row, rows, height); y < edge(row + 1, rows, height); y++)
        for (let x = edge(column, columns, width); x < edge(column + 1, columns, width); x++) {
          const at = (y * width + x) * 4;
          const on = data[at] + data[at + 1] + data[at + 2] > 192;
          key += on ? "1" : "0";
          lit ||= on;
        }
      line.push(lit ? key : null);
    }
    screen.push(line);
  }
  return screen;
}

// The rows that `text`, written from the top left of a cleared screen, leaves: a line fills
// rows of 80 and its line end moves to the next row, so a line of a multiple of 80 leaves an
// empty row behind it.
function wrapped(text) {
  const lines = text.split("\r\n");
  if (lines.at(-1) === "") lines.pop();
  return lines.flatMap((line) => {
    const parts = line.match(/[^]{1,80}/g) || [""];
    return line.length % columns === 0 && line.length ? [...parts, ""] : parts;
  });
}

const prompt = "C:\\>";

// How the screen `screen` (from read()) differs from what the run that wrote `text` leaves: a
// list of sentences, empty where it shows just that. Every cell is lit where a character
// should be and dark where a blank should be, each character is drawn alike wherever it
// stands, and no two characters alike. The cell after the prompt holds the cursor, which
// blinks, and is not judged.
function differences(screen, text) {
  const expected = [...wrapped(text), "", prompt].slice(-rows);
  const found = [];
  const glyphs = new Map(), characters = new Map();
  for (let row = 0; row < rows; row++) {
    const line = expected[row] ?? "";
    const shown = screen[row].map((key) => (key ? "#" : " ")).join("").trimEnd();
    const lengthInCells = shown.length;
    if (line === prompt) {
      if (!shown.startsWith("####") || shown.slice(prompt.length + 1).trim())
        found.push(`row ${row}: "${shown}" is not the prompt`);
      continue;
    }
    if (lengthInCells !== line.length)
      found.push(`row ${row} is ${lengthInCells} cells long, not ${line.length}: "${line}"`);
    for (let column = 0; column < columns; column++) {
      const character = line[column] ?? " ", key = screen[row][column];
      if ((character === " ") !== (key === null)) {
        if (lengthInCells === line.length)
          found.push(`row ${row}, column ${column}: ${key ? "lit" : "dark"} under "${character}"`);
        continue;
      }
      if (!key) continue;
      if (!glyphs.has(character)) glyphs.set(character, key);
      if (!characters.has(key)) characters.set(key, character);
      if (glyphs.get(character) !== key || characters.get(key) !== character)
        found.push(`row ${row}, column ${column}: "${character}" drawn as another character is`);
    }
  }
  return found;
}

// Waits up to `timeout` ms for the canvas of `page` to show what the run that wrote `text`
// leaves; resolves to the differences that the last screenshot still had.
async function screenDifferences(page, text, timeout = 10000) {
  const canvas = await page.$("#screen");
  const until = Date.now() + timeout;
  for (;;) {
    const found = differences(read(await canvas.screenshot()), text);
    if (!found.length || Date.now() > until) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

module.exports = { screenDifferences, wrapped };
