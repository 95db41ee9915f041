"use strict";
// Companion's entry point: the connection's definitions and its life cycle,
// handed on to TessarinConnection, which holds all of the behaviour.

const { InstanceBase, runEntrypoint } = require("@companion-module/base");
const { ACTIONS } = require("./src/actions");
const { CONFIG_FIELDS } = require("./src/configfields");
const { FEEDBACKS } = require("./src/feedbacks");
const { presetsFor } = require("./src/presets");
const { VARIABLES } = require("./src/statemodel");
const { TessarinConnection } = require("./src/tessarinconnection");

class TessarinInstance extends InstanceBase {
  async init(config, _isFirstInit, secrets) {
    this.connection = new TessarinConnection({
      setVariableValues: (values) => this.setVariableValues(values),
      checkFeedbacks: (...ids) => this.checkFeedbacks(...ids),
      updateStatus: (status, message) => this.updateStatus(status, message),
      log: (level, text) => this.log(level, text),
    });
    this.setActionDefinitions(this.actionDefinitions());
    this.setFeedbackDefinitions(this.feedbackDefinitions());
    this.setVariableDefinitions(VARIABLES);
    await this.configUpdated(config, secrets);
  }

  async configUpdated(config, secrets) {
    this.setPresetDefinitions(presetsFor(this.label));
    this.connection.configure(config, secrets);
  }

  async destroy() {
    this.connection?.destroy();
  }

  getConfigFields() {
    return CONFIG_FIELDS;
  }

  actionDefinitions() {
    const definitions = {};
    for (const { id, name, options } of ACTIONS) {
      definitions[id] = {
        name,
        options,
        callback: async (action, context) => {
          await this.connection.runAction(id, action.options, (text) =>
            context.parseVariablesInString(text),
          );
        },
      };
    }
    return definitions;
  }

  feedbackDefinitions() {
    const definitions = {};
    for (const { id, name, defaultStyle, options } of FEEDBACKS) {
      definitions[id] = {
        type: "boolean",
        name,
        defaultStyle,
        options,
        callback: (feedback) => this.connection.feedbackValue(id, feedback.options),
      };
    }
    return definitions;
  }
}

runEntrypoint(TessarinInstance, []);
