"use strict";
// One action, one POST to the program's /api, with the key as a header and
// the parameters as a JSON body. The answer is read up to a bound and within
// a time limit, so a program that hangs costs a button press, nothing more.

const http = require("node:http");

const kTimeoutMs = 3000;
const kMaxAnswerBytes = 256 * 1024;

// Resolves { status, body } (body: the parsed JSON or null), or
// { status: 0, error } when no answer came.
function postAction(target, path, params, { timeoutMs = kTimeoutMs } = {}) {
  const payload = params ? Buffer.from(JSON.stringify(params), "utf8") : Buffer.alloc(0);
  return new Promise((resolve) => {
    let settled = false;
    let timer = null;
    const finish = (result) => {
      clearTimeout(timer);
      if (!settled) {
        settled = true;
        resolve(result);
      }
    };
    const request = http.request({
      host: target.host,
      port: target.port,
      path: `/api/${path}`,
      method: "POST",
      agent: false, // a connection of its own: no stale kept-alive socket to retry on
      headers: {
        Authorization: `Bearer ${target.key}`,
        "Content-Type": "application/json",
        "Content-Length": payload.length,
        Connection: "close",
      },
    });
    timer = setTimeout(() => {
      request.destroy();
      finish({ status: 0, error: `no answer within ${timeoutMs / 1000} s` });
    }, timeoutMs);
    request.on("response", (response) => {
      const chunks = [];
      let size = 0;
      response.on("data", (chunk) => {
        size += chunk.length;
        if (size > kMaxAnswerBytes) {
          request.destroy();
          finish({ status: 0, error: "the answer was too long" });
          return;
        }
        chunks.push(chunk);
      });
      response.on("end", () => {
        finish({ status: response.statusCode, body: parseJson(Buffer.concat(chunks)) });
      });
      response.on("error", () => {});
    });
    request.on("error", (error) => {
      finish({ status: 0, error: error.code || error.message });
    });
    request.end(payload);
  });
}

function parseJson(buffer) {
  try {
    return JSON.parse(buffer.toString("utf8"));
  } catch {
    return null;
  }
}

module.exports = { postAction, kTimeoutMs };
