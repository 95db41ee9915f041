"use strict";
// The connection's settings as Companion asks for them. The control key is
// a secret field: Companion keeps it apart from the rest and never shows it
// back in its interface.

const { kDefaultPort } = require("./target");

const CONFIG_FIELDS = [
  {
    type: "static-text",
    id: "info",
    width: 12,
    label: "",
    value:
      "In Tessarin open Settings → Remote, tick Enable remote control and press OK. " +
      "Use its port and key here; for another computer choose All networks there.",
  },
  {
    type: "textinput",
    id: "host",
    label: "Tessarin's address",
    width: 8,
    default: "127.0.0.1",
    required: true,
  },
  {
    type: "number",
    id: "port",
    label: "Port",
    width: 4,
    default: kDefaultPort,
    min: 1,
    max: 65535,
    required: true,
  },
  {
    type: "secret-text",
    id: "key",
    label: "Control key (Settings → Remote → Copy)",
    width: 12,
    required: true,
    regex: "/^\\s*[0-9a-fA-F]{32}\\s*$/",
  },
  {
    type: "textinput",
    id: "label",
    label: "Label (optional, e.g. Main stage; shown as the variable label)",
    width: 12,
    default: "",
  },
];

module.exports = { CONFIG_FIELDS };
