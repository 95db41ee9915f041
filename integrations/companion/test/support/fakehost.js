"use strict";
// What Companion's instance offers TessarinConnection, recorded: the
// variables' latest values, each feedback check and status, with the time
// each arrived, and a way to wait for one.

const { EventEmitter } = require("node:events");
const { performance } = require("node:perf_hooks");

class FakeHost extends EventEmitter {
  constructor() {
    super();
    this.values = {};
    this.checked = []; // { at, ids }
    this.statuses = []; // { at, status, message }
    this.logs = [];
  }

  setVariableValues(values) {
    Object.assign(this.values, values);
    this.emit("change");
  }

  checkFeedbacks(...ids) {
    this.checked.push({ at: performance.now(), ids });
    this.emit("change");
  }

  updateStatus(status, message) {
    this.statuses.push({ at: performance.now(), status, message });
    this.emit("change");
  }

  log(level, text) {
    this.logs.push({ level, text });
  }

  get status() {
    return this.statuses.at(-1)?.status;
  }

  // Resolves with performance.now() once `predicate()` holds; rejects after
  // `timeoutMs`.
  until(what, predicate, timeoutMs = 5000) {
    return new Promise((resolve, reject) => {
      const check = () => {
        if (predicate()) {
          done();
          resolve(performance.now());
        }
      };
      const timer = setTimeout(() => {
        done();
        reject(new Error(`timed out after ${timeoutMs} ms waiting for ${what}`));
      }, timeoutMs);
      const done = () => {
        clearTimeout(timer);
        this.off("change", check);
      };
      this.on("change", check);
      check();
    });
  }
}

module.exports = { FakeHost };
