"use strict";
// One Companion connection to one Tessarin, without Companion itself: the
// settings, the WebSocket's state, the variables and feedbacks it drives and
// the actions' requests. `host` is the small part of Companion's instance it
// talks to: setVariableValues, checkFeedbacks, updateStatus and log.

const { InputError, requestOf } = require("./actions");
const { changedFeedbacks, feedbackValue } = require("./feedbacks");
const { postAction } = require("./httpaction");
const { StateLink, Status } = require("./statelink");
const { changedValues, factsOf, variablesOf } = require("./statemodel");
const { targetOf } = require("./target");

class TessarinConnection {
  // options: { link: StateLink options, post: postAction's stand-in }
  constructor(host, options = {}) {
    this.host = host;
    this.options = options;
    this.post = options.post ?? postAction;
    this.link = null;
    this.target = null;
    this.label = "";
    this.state = null;
    this.values = null;
    this.facts = factsOf(null);
  }

  // New settings: a new connection, or bad_config and none.
  configure(config, secrets) {
    this.stopLink();
    this.label = String(config?.label ?? "").trim();
    const { target, error } = targetOf(config, secrets);
    this.target = target ?? null;
    this.setState(null);
    if (error) {
      this.host.updateStatus(Status.badConfig, error);
      return;
    }
    this.link = new StateLink(target, this.options.link);
    this.link.on("status", (status, message) => this.host.updateStatus(status, message));
    this.link.on("state", (state) => this.setState(state));
    this.link.on("lost", () => this.setState(null));
    this.link.start();
  }

  destroy() {
    this.stopLink();
  }

  stopLink() {
    if (this.link) {
      this.link.stop();
      this.link.removeAllListeners();
      this.link = null;
    }
  }

  setState(state) {
    this.state = state;
    const values = variablesOf(state, this.label);
    const changed = changedValues(this.values, values);
    this.values = values;
    if (Object.keys(changed).length > 0) {
      this.host.setVariableValues(changed);
    }
    const facts = factsOf(state);
    const feedbacks = changedFeedbacks(this.facts, facts);
    this.facts = facts;
    if (feedbacks.length > 0) {
      this.host.checkFeedbacks(...feedbacks);
    }
  }

  feedbackValue(feedbackId, options) {
    return feedbackValue(feedbackId, this.facts, options);
  }

  // Runs a button's action: one request. Resolves { ok, status, error }.
  async runAction(actionId, options, parse) {
    if (!this.target) {
      return this.refused(actionId, 0, "the connection is not configured");
    }
    let request;
    try {
      request = await requestOf(actionId, options, parse);
    } catch (error) {
      if (error instanceof InputError) {
        return this.refused(actionId, 0, error.message);
      }
      throw error;
    }
    const answer = await this.post(this.target, request.path, request.params);
    if (answer.status === 200) {
      return { ok: true, status: 200 };
    }
    if (answer.status === 401 || answer.status === 403) {
      this.host.updateStatus(
        Status.badConfig,
        `Wrong control key (Tessarin answered ${answer.status})`,
      );
    }
    const said = typeof answer.body?.error === "string" ? answer.body.error : answer.error;
    const why = answer.status === 404 ? `${said}; this Tessarin does not have it` : said;
    return this.refused(actionId, answer.status, why || `answered ${answer.status}`);
  }

  refused(actionId, status, error) {
    this.host.log("warn", `${actionId}: ${error}`);
    return { ok: false, status, error };
  }
}

module.exports = { TessarinConnection };
