"use strict";
// The Companion entry point on a stand-in for Companion's instance base:
// the definitions it hands over fit together, and a button press through
// them reaches the real program and comes back as a feedback.

const assert = require("node:assert/strict");
const { describe, test } = require("node:test");
const { ACTIONS } = require("../src/actions");
const { FEEDBACKS } = require("../src/feedbacks");
const { VARIABLES } = require("../src/statemodel");
const { FakeHost } = require("./support/fakehost");
const { Tessarin, unavailable } = require("./support/tessarin");

// Companion's side of an instance, recorded.
class StandInBase extends FakeHost {
  constructor() {
    super();
    this.label = "stage";
  }
  setActionDefinitions(definitions) {
    this.actions = definitions;
  }
  setFeedbackDefinitions(definitions) {
    this.feedbacks = definitions;
  }
  setVariableDefinitions(definitions) {
    this.variables = definitions;
  }
  setPresetDefinitions(definitions) {
    this.presets = definitions;
  }
}

function loadInstanceClass() {
  const basePath = require.resolve("@companion-module/base");
  const realBase = require(basePath);
  let instanceClass = null;
  const saved = require.cache[basePath];
  require.cache[basePath] = {
    id: basePath,
    filename: basePath,
    loaded: true,
    exports: { ...realBase, InstanceBase: StandInBase, runEntrypoint: (c) => (instanceClass = c) },
  };
  try {
    delete require.cache[require.resolve("../main.js")];
    require("../main.js");
  } finally {
    require.cache[basePath] = saved;
  }
  return instanceClass;
}

const TessarinInstance = loadInstanceClass();

async function instance(t, config, secrets) {
  const made = new TessarinInstance();
  t.after(() => made.destroy());
  await made.init(config, true, secrets);
  return made;
}

test("the definitions handed to Companion fit together", async (t) => {
  const made = await instance(t, { host: "127.0.0.1", port: 4870 }, {});
  assert.equal(made.status, "bad_config");
  assert.deepEqual(Object.keys(made.actions).sort(), ACTIONS.map((a) => a.id).sort());
  for (const [id, definition] of Object.entries(made.feedbacks)) {
    assert.equal(definition.type, "boolean", id);
    assert.ok(definition.defaultStyle.bgcolor !== undefined, `${id} has a default style`);
  }
  assert.deepEqual(made.variables, VARIABLES);
  const variableIds = new Set(VARIABLES.map((v) => v.variableId));
  const groups = new Set(Object.values(made.presets).map((p) => p.category));
  assert.deepEqual([...groups], ["Transport", "Time", "Messages", "Stage", "Running order"]);
  for (const [id, preset] of Object.entries(made.presets)) {
    for (const step of preset.steps) {
      for (const action of step.down) {
        assert.ok(made.actions[action.actionId], `${id}: action ${action.actionId}`);
      }
    }
    for (const feedback of preset.feedbacks) {
      assert.ok(
        FEEDBACKS.some((f) => f.id === feedback.feedbackId),
        `${id}: feedback ${feedback.feedbackId}`,
      );
    }
    for (const [, label, variable] of preset.style.text.matchAll(/\$\(([^:]+):([^)]+)\)/g)) {
      assert.equal(label, "stage", `${id} names this connection`);
      assert.ok(variableIds.has(variable), `${id}: variable ${variable}`);
    }
  }
  const secret = made.getConfigFields().find((f) => f.id === "key");
  assert.equal(secret.type, "secret-text");
});

describe(
  "a button press through the entry point",
  { skip: unavailable() ?? false, timeout: 60000 },
  () => {
    test("runs the action and lights the feedback", async (t) => {
      const program = await new Tessarin().start();
      t.after(() => program.dispose());
      const made = await instance(t, program.config(), { key: program.key });
      await made.until("ok", () => made.status === "ok", 10000);
      const context = {
        parseVariablesInString: async (text) => text.replace("$(custom:len)", "0:42"),
      };
      await made.actions.set_duration.callback({ options: { duration: "$(custom:len)" } }, context);
      await made.actions.toggle.callback({ options: {} }, context);
      await made.until("running", () => made.feedbacks.running.callback({ options: {} }), 2000);
      const state = await program.state();
      assert.deepEqual([state.running, state.duration], [true, 42]);
      assert.equal(made.values.state, "running");
    });
  },
);
