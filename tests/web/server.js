"use strict";
// A static server for the page's tests, on 127.0.0.1: it serves FOLDER under /a/folder/ (not at
// the root, so that a path the page makes absolute is not found) and nothing else. It is the
// browser's proxy too, and refuses every request for anywhere else: Debian's chromium asks
// Google's services for the time, accounts and extension updates whatever its flags say.
const http = require("node:http");
const fs = require("node:fs");
const path = require("node:path");

const types = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css",
  ".js": "text/javascript",
  ".wasm": "application/wasm",  // which WebAssembly's streaming compile insists on
};
const prefix = "/a/folder/";

// Serves `folder`; resolves to { url, proxy, close() }: the page's URL and the address to give
// the browser as its proxy.
function serve(folder) {
  const server = http.createServer((request, response) => {
    if (!request.url.startsWith("/")) {  // an absolute URL: a request for another host
      response.writeHead(403).end();
      return;
    }
    const url = new URL(request.url, "http://127.0.0.1");
    const name = url.pathname.startsWith(prefix)
      ? decodeURIComponent(url.pathname.slice(prefix.length)) || "index.html"
      : null;
    const file = name && path.join(folder, name);
    if (!file || path.relative(folder, file).startsWith("..") || !fs.existsSync(file) ||
        !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      "Content-Type": types[path.extname(file)] || "application/octet-stream",
      "Cache-Control": "no-store",
    });
    fs.createReadStream(file).pipe(response);
  });
  server.on("connect", (request, socket) => {  // a tunnel, for https or a WebSocket
    socket.on("error", () => {});  // the browser may drop it first
    socket.end("HTTP/1.1 403 Forbidden\r\n\r\n");
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}${prefix}`,
        proxy: `127.0.0.1:${port}`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

module.exports = { serve };
