"use strict";
// Where the program is and the key it takes, from the connection's settings.

const net = require("node:net");

const kDefaultPort = 4870;

// An IPv6 address goes in brackets in a URL: ws://[::1]:4870/ws.
function hostForUrl(host) {
  return net.isIPv6(host) ? `[${host}]` : host;
}

// A name or an address, nothing that would change the URL around it.
function isHostLike(host) {
  return net.isIP(host) !== 0 || /^[A-Za-z0-9]([A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$/.test(host);
}

// The settings as the connection uses them, or what is wrong with them.
// The key is the program's access key: 32 hexadecimal digits; pasted with
// spaces or in capitals it is still the same key.
function targetOf(config, secrets) {
  const host = String(config?.host ?? "").trim();
  const port = Number(config?.port ?? kDefaultPort);
  const key = String(secrets?.key ?? "")
    .trim()
    .toLowerCase();
  if (!host || !isHostLike(host)) {
    return { error: "Enter Tessarin's address (for example 127.0.0.1)" };
  }
  if (!Number.isInteger(port) || port < 1 || port > 65535) {
    return { error: "The port is a number from 1 to 65535 (Tessarin's default: 4870)" };
  }
  if (!/^[0-9a-f]{32}$/.test(key)) {
    return { error: "Enter the control key: the 32 characters in Tessarin's Settings → Remote" };
  }
  return { target: { host, port, key } };
}

module.exports = { kDefaultPort, hostForUrl, isHostLike, targetOf };
