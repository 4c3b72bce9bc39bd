"use strict";
// Judges how the page shows the DOS screen when it is scaled down, as on a phone: from a
// screenshot of the canvas where it stands, against the emulator's frame that the canvas
// holds. Dropping pixels (nearest-neighbour scaling) leaves a third or more of the font's
// strokes that are one pixel tall quite dark at 360 px; blending them into the rows around
// them (the browser's bilinear scaling) shows each at 6% of its brightness or more, and most
// at a fifth or more. Scaled by more than half, bilinear scaling too passes rows by.
const { PNG } = require("pngjs");

const brightness = ({ width, data }, x, y) => {
  const at = (y * width + x) * 4;
  return (data[at] + data[at + 1] + data[at + 2]) / 3;
};

// The canvas's frame (its own pixels, as drawn) of `page`.
const frameOf = (page) => page.$eval("#screen", (screen) => {
  const { width, height, data } =
    screen.getContext("2d").getImageData(0, 0, screen.width, screen.height);
  return { width, height, data: [...data] };
});

// `frame` scaled to `width` x `height` by averaging the area each shown pixel covers: what a
// blending scale gives, as a reference to find where the screenshot placed the canvas.
function averaged(frame, width, height) {
  const sx = frame.width / width, sy = frame.height / height;
  const image = new Float64Array(width * height);
  for (let Y = 0; Y < height; Y++)
    for (let X = 0; X < width; X++) {
      let sum = 0;
      for (let y = Math.floor(Y * sy); y < Math.min(frame.height, Math.ceil((Y + 1) * sy)); y++) {
        const wy = Math.min(y + 1, (Y + 1) * sy) - Math.max(y, Y * sy);
        for (let x = Math.floor(X * sx); x < Math.min(frame.width, Math.ceil((X + 1) * sx)); x++)
          sum += brightness(frame, x, y) * wy * (Math.min(x + 1, (X + 1) * sx) - Math.max(x, X * sx));
      }
      image[Y * width + X] = sum / (sx * sy);
    }
  return image;
}

// The strokes of `frame` one pixel tall: runs of two or more lit pixels in a row, each with
// dark pixels above and below it, as { x0, x1, y, lit } (x1 past the end).
function thinStrokes(frame) {
  const lit = (x, y) => y >= 0 && y < frame.height && brightness(frame, x, y) > 96;
  const thin = (x, y) => lit(x, y) && !lit(x, y - 1) && !lit(x, y + 1);
  const strokes = [];
  for (let y = 0; y < frame.height; y++)
    for (let x = 0; x < frame.width;) {
      let end = x;
      while (end < frame.width && thin(end, y)) end++;
      if (end - x >= 2) strokes.push({ x0: x, x1: end, y, lit: brightness(frame, x, y) });
      x = Math.max(end, x + 1);
    }
  return strokes;
}

// The thin strokes of the canvas's frame that the page, as it now stands, shows dark (at
// less than 1/32 of their brightness), as sentences; and how many strokes were judged.
async function lostStrokes(page) {
  const box = await page.$eval("#screen", (screen) => {
    const { x, y, width, height } = screen.getBoundingClientRect();
    return { x, y, width, height };
  });
  const pad = 2;  // the canvas may start on the next whole pixel of the screenshot
  const clip = { x: Math.floor(box.x) - pad, y: Math.floor(box.y) - pad,
                 width: Math.ceil(box.width) + 2 * pad, height: Math.ceil(box.height) + 2 * pad };
  const before = await frameOf(page);
  const shot = PNG.sync.read(Buffer.from(await page.screenshot({ clip })));
  const after = await frameOf(page);  // the cursor blinks meanwhile: its strokes are not judged
  const width = Math.round(box.width), height = Math.round(box.height);
  const sx = before.width / width, sy = before.height / height;

  // Where the canvas lies in the screenshot: the offset that matches the reference best.
  const reference = averaged(before, width, height);
  let offset = null;
  for (let dy = 0; dy <= 2 * pad; dy++)
    for (let dx = 0; dx <= 2 * pad; dx++) {
      let distance = 0;
      for (let Y = 0; Y < height; Y++)
        for (let X = 0; X < width; X++)
          distance += Math.abs(brightness(shot, X + dx, Y + dy) - reference[Y * width + X]);
      if (!offset || distance < offset.distance) offset = { distance, dx, dy };
    }

  // A stroke shows in the shown pixels over it whose centres fall on its row or on a row next
  // to it: the brightest of them. Dropping pixels shows each of them a row above or below it,
  // which are dark.
  const shown = [];
  for (let Y = 0; Y < height; Y++) shown.push((Y + 0.5) * sy);
  const lost = [];
  let judged = 0;
  for (const stroke of thinStrokes(before)) {
    let steady = true;
    for (let x = stroke.x0; x < stroke.x1; x++)
      steady &&= brightness(after, x, stroke.y) === brightness(before, x, stroke.y);
    if (!steady) continue;
    judged++;
    let peak = 0;
    for (let Y = 0; Y < height; Y++) {
      if (shown[Y] < stroke.y - 0.5 || shown[Y] >= stroke.y + 1.5) continue;
      for (let X = Math.floor(stroke.x0 / sx); X < Math.ceil(stroke.x1 / sx); X++)
        peak = Math.max(peak, brightness(shot, X + offset.dx, Y + offset.dy));
    }
    if (peak < stroke.lit / 32)
      lost.push(`the stroke at (${stroke.x0}-${stroke.x1 - 1}, ${stroke.y}) shows at ` +
                `${Math.round(peak)} of ${Math.round(stroke.lit)}`);
  }
  return { lost, judged };
}

module.exports = { lostStrokes };
