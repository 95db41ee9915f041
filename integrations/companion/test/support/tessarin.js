"use strict";
// The real program for the tests: started on the offscreen platform with a
// store of its own in a fresh temporary folder (remote control on, a free
// port on 127.0.0.1, a known key), reached over 127.0.0.1 only, and always
// killed at the end, also when a test fails or the runner exits early.

const { spawn } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const http = require("node:http");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");

const kStartMs = 15000;

// TESSARIN_BINARY, or the program of the usual build folder.
function binary() {
  return (
    process.env.TESSARIN_BINARY || path.resolve(__dirname, "../../../../build/src/app/tessarin")
  );
}

// Why the tests against the program cannot run here, or null.
function unavailable() {
  return fs.existsSync(binary())
    ? null
    : `no Tessarin program at ${binary()} (set TESSARIN_BINARY)`;
}

const live = new Set();
process.on("exit", () => {
  for (const child of live) {
    child.kill("SIGKILL");
  }
});

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns something other than undefined, at most
// `timeoutMs`; then throws with `what`.
async function waitFor(what, probe, { timeoutMs = 5000, everyMs = 20 } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== undefined) {
      return value;
    }
    if (Date.now() > end) {
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    }
    await sleep(everyMs);
  }
}

// A request to the program, as a test sees it: { status, body }.
function request(port, method, apiPath, { key, params } = {}) {
  const payload = params ? JSON.stringify(params) : "";
  return new Promise((resolve) => {
    const req = http.request(
      {
        host: "127.0.0.1",
        port,
        method,
        path: apiPath,
        agent: false,
        timeout: 3000,
        headers: {
          ...(key ? { Authorization: `Bearer ${key}` } : {}),
          "Content-Type": "application/json",
          "Content-Length": Buffer.byteLength(payload),
        },
      },
      (res) => {
        const chunks = [];
        res.on("data", (c) => chunks.push(c));
        res.on("end", () => {
          const text = Buffer.concat(chunks).toString("utf8");
          let body = null;
          try {
            body = JSON.parse(text);
          } catch {
            body = text;
          }
          resolve({ status: res.statusCode, body });
        });
      },
    );
    req.on("timeout", () => req.destroy(new Error("timeout")));
    req.on("error", (error) => resolve({ status: 0, body: error.message }));
    req.end(payload);
  });
}

function writeStore(dir, port, key, messages) {
  const lines = ["[remote]", "enabled=true", `port=${port}`, `key=${key}`];
  if (messages.length > 0) {
    lines.push("[messages]", `count=${messages.length}`);
    messages.forEach((text, i) => lines.push(`${i + 1}=${text}`));
  }
  fs.mkdirSync(path.join(dir, "config", "Tessarin"), { recursive: true });
  fs.writeFileSync(path.join(dir, "config", "Tessarin", "Tessarin.conf"), lines.join("\n") + "\n");
}

class Tessarin {
  constructor({ messages = [], show = null } = {}) {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), "tessarin-companion-"));
    this.key = crypto.randomBytes(16).toString("hex");
    this.messages = messages;
    this.showFile = null;
    if (show) {
      this.showFile = path.join(this.dir, "show.tessarin-show");
      fs.writeFileSync(
        this.showFile,
        JSON.stringify({ format: "tessarin-show", version: 1, ...show }),
      );
    }
    this.child = null;
    this.port = 0;
  }

  // Starts the program on a free port; a port taken in between is retried.
  async start() {
    for (let attempt = 0; attempt < 5; ++attempt) {
      this.port = await freePort();
      writeStore(this.dir, this.port, this.key, this.messages);
      if (await this.launch()) {
        return this;
      }
      await this.stop();
    }
    throw new Error(`Tessarin never listened; its output:\n${this.log()}`);
  }

  // The same program and store again, on the port it had.
  async restart() {
    await this.stop();
    if (!(await this.launch())) {
      throw new Error(`Tessarin did not come back on port ${this.port}:\n${this.log()}`);
    }
  }

  async launch() {
    const runtime = path.join(this.dir, "runtime");
    fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
    const out = fs.openSync(path.join(this.dir, "log"), "a");
    const child = spawn(binary(), this.showFile ? [this.showFile] : [], {
      env: {
        ...process.env,
        XDG_CONFIG_HOME: path.join(this.dir, "config"),
        XDG_CONFIG_DIRS: path.join(this.dir, "xdg"),
        XDG_RUNTIME_DIR: runtime,
        QT_QPA_PLATFORM: "offscreen",
      },
      stdio: ["ignore", out, out],
    });
    fs.closeSync(out);
    this.child = child;
    live.add(child);
    child.on("exit", () => live.delete(child));
    const end = Date.now() + kStartMs;
    while (Date.now() < end && child.exitCode === null) {
      const answer = await this.get("/api/state");
      if (answer.status === 200) {
        return true;
      }
      await sleep(50);
    }
    return false;
  }

  // Ends the program: SIGTERM, then SIGKILL if it lingers.
  async stop() {
    const child = this.child;
    this.child = null;
    if (!child || child.exitCode !== null || child.signalCode !== null) {
      return;
    }
    const exited = new Promise((resolve) => child.once("exit", resolve));
    child.kill("SIGTERM");
    const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
    await exited;
    clearTimeout(timer);
  }

  async dispose() {
    await this.stop();
    fs.rmSync(this.dir, { recursive: true, force: true });
  }

  log() {
    try {
      return fs.readFileSync(path.join(this.dir, "log"), "utf8");
    } catch {
      return "";
    }
  }

  get(apiPath) {
    return request(this.port, "GET", apiPath, { key: this.key });
  }

  post(action, params) {
    return request(this.port, "POST", `/api/${action}`, { key: this.key, params });
  }

  async state() {
    const answer = await this.get("/api/state");
    if (answer.status !== 200) {
      throw new Error(`GET /api/state answered ${answer.status}: ${JSON.stringify(answer.body)}`);
    }
    return answer.body;
  }

  // The connection's settings for this program.
  config(overrides = {}) {
    return { host: "127.0.0.1", port: this.port, label: "Test stage", ...overrides };
  }
}

module.exports = { Tessarin, binary, unavailable, waitFor, sleep, request, freePort };
