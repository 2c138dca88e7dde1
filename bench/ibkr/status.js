#!/usr/bin/env node
// The requests `quorvane-cli status` makes of a TWS API gateway, made with the
// independent client @stoqey/ib, for a side-by-side comparison of wall time
// and peak memory:
//   connect (handshake, start-API, next valid id), managed accounts,
//   positions, all open orders, account summary, P&L subscription.
// It prints a short status report and exits 0, or 1 on any failure.
//
// Set-up: npm ci (in this folder)
// Usage:  node status.js --host 127.0.0.1 --port 4002 [--client-id 2001] [--account CODE]
// Compare e.g. with: /usr/bin/time -f "%e s %M KiB" node status.js ...
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");

const TIMEOUT_MS = 30000;

// The tags quorvane-cli asks for.
const SUMMARY_TAGS = [
  "AccountType", "NetLiquidation", "TotalCashValue", "SettledCash", "AccruedCash", "BuyingPower",
  "EquityWithLoanValue", "PreviousEquityWithLoanValue", "GrossPositionValue", "RegTEquity",
  "RegTMargin", "SMA", "InitMarginReq", "MaintMarginReq", "AvailableFunds", "ExcessLiquidity",
  "Cushion", "FullInitMarginReq", "FullMaintMarginReq", "FullAvailableFunds",
  "FullExcessLiquidity", "LookAheadNextChange", "LookAheadInitMarginReq",
  "LookAheadMaintMarginReq", "LookAheadAvailableFunds", "LookAheadExcessLiquidity",
  "HighestSeverity", "DayTradesRemaining", "Leverage", "$LEDGER:ALL",
];

function parseArguments(argv) {
  const options = { clientId: 2001 };
  for (let i = 0; i < argv.length; i += 2) {
    const [name, value] = [argv[i], argv[i + 1]];
    if (value === undefined) throw new Error(`${name} needs a value`);
    if (name === "--host") options.host = value;
    else if (name === "--port") options.port = Number(value);
    else if (name === "--client-id") options.clientId = Number(value);
    else if (name === "--account") options.account = value;
    else throw new Error(`unknown option ${name}`);
  }
  if (!options.host || !Number.isInteger(options.port)) {
    throw new Error("--host and --port are required");
  }
  return options;
}

// The client also takes its host and port from IB_HOST, IB_PORT and a .env
// file in the working folder; the command line alone decides here.
function isolateClientConfiguration() {
  for (const name of ["IB_HOST", "IB_PORT", "CLIENT_VERSION", "MAX_REQ_PER_SECOND", "NODE_ENV"]) {
    delete process.env[name];
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "ibkr-status-"));
  process.chdir(folder);
  return folder;
}

// Resolves with the items that arrive before `endEvent`.
function collect(ib, itemEvent, endEvent, send) {
  return new Promise((resolve, reject) => {
    const items = [];
    const onItem = (...args) => items.push(args);
    const timer = setTimeout(() => reject(new Error(`no ${endEvent}`)), TIMEOUT_MS);
    ib.on(itemEvent, onItem);
    ib.once(endEvent, () => {
      clearTimeout(timer);
      ib.off(itemEvent, onItem);
      resolve(items);
    });
    send();
  });
}

function once(ib, event, send) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ${event}`)), TIMEOUT_MS);
    ib.once(event, (...args) => {
      clearTimeout(timer);
      resolve(args);
    });
    if (send) send();
  });
}

async function status(options) {
  const { IBApi, EventName } = require("@stoqey/ib");
  const ib = new IBApi({ host: options.host, port: options.port, clientId: options.clientId });
  ib.on(EventName.error, (error, code, id) => {
    console.error(`TWS error ${code} (id ${id}): ${error.message}`);
  });

  const started = once(ib, EventName.nextValidId);
  ib.connect(options.clientId);
  await started;

  const [list] = await once(ib, EventName.managedAccounts, () => ib.reqManagedAccts());
  const accounts = list.split(",").filter((code) => code.length > 0);
  if (accounts.length === 0) throw new Error("No managed accounts returned by TWS");
  const account = accounts.includes(options.account) ? options.account : accounts[0];

  const positions = (await collect(ib, EventName.position, EventName.positionEnd,
    () => ib.reqPositions())).filter(([code, , size]) => code === account && size !== 0);
  ib.cancelPositions();

  const orders = await collect(ib, EventName.openOrder, EventName.openOrderEnd,
    () => ib.reqAllOpenOrders());

  const summaryId = 1;
  const summary = await collect(ib, EventName.accountSummary, EventName.accountSummaryEnd,
    () => ib.reqAccountSummary(summaryId, "All", SUMMARY_TAGS.join(",")));
  ib.cancelAccountSummary(summaryId);
  const metrics = new Map();
  for (const [, code, tag, value] of summary) {
    const number = Number(value);
    if (code === account && value !== "" && !Number.isNaN(number)) metrics.set(tag, number);
  }

  const pnlId = 2;
  ib.reqPnL(pnlId, account, "");
  ib.cancelPnL(pnlId);

  console.log("=== Account Status ===");
  console.log(`Account: ${account} (${account.startsWith("DU") ? "paper" : "live"})`);
  for (const tag of ["NetLiquidation", "TotalCashValue", "BuyingPower", "AvailableFunds"]) {
    if (metrics.has(tag)) console.log(`${tag}: ${metrics.get(tag)}`);
  }
  console.log(`Positions: ${positions.length}`);
  console.log(`Open orders: ${orders.length}`);
  ib.disconnect();
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const folder = isolateClientConfiguration();
  try {
    await status(options);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (error) => {
  console.error(`status failed: ${error.message}`);
  process.exit(1);
});
