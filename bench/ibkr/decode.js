#!/usr/bin/env node
// Times the message decoder of @stoqey/ib on a file of framed TWS API
// messages (a 4-byte big-endian length, then the fields, each ended by NUL),
// handed over as its socket hands them: each message's text split into
// tokens, queued, and processed before the next one. Server version 193.
//
// Usage: node decode.js FILE [RUNS]   (the file from tws_decode_bench
//        --snapshot_file=FILE). Prints the best run's CPU time (user +
//        system, which a busy machine disturbs less than wall time) as
//        "<messages> messages, <open orders> open orders, <ms> ms".
"use strict";

const fs = require("fs");
const { Decoder } = require("@stoqey/ib/dist/core/io/decoder");
const { EventName } = require("@stoqey/ib");

function decodeAll(bytes) {
  let openOrders = 0;
  const decoder = new Decoder({
    serverVersion: 193,
    emitEvent(name) {
      if (name === EventName.openOrder) openOrders += 1;
    },
    emitError(message) {
      throw new Error(message);
    },
    emitInfo() {},
  });
  let messages = 0;
  for (let at = 0; at + 4 <= bytes.length;) {
    const size = bytes.readInt32BE(at);
    const tokens = bytes.toString("utf8", at + 4, at + 4 + size).split("\0");
    tokens.pop();
    decoder.enqueueMessage(tokens);
    decoder.process();
    messages += 1;
    at += 4 + size;
  }
  return { messages, openOrders };
}

function main() {
  const [file, runsText] = process.argv.slice(2);
  if (!file) throw new Error("usage: node decode.js FILE [RUNS]");
  const bytes = fs.readFileSync(file);
  let best = Infinity;
  let counts;
  for (let run = 0; run < Number(runsText || 5); run += 1) {
    const start = process.cpuUsage();
    counts = decodeAll(bytes);
    const used = process.cpuUsage(start);
    best = Math.min(best, (used.user + used.system) / 1000);
  }
  console.log(`${counts.messages} messages, ${counts.openOrders} open orders, ${best.toFixed(1)} ms`);
}

main();
