#!/usr/bin/env node
// Drives the independent TWS API client @stoqey/ib against a gateway and
// checks that everything it decodes equals the scenario the gateway serves.
// The client reports a message with a field too many or too few as an
// error, so a clean run also shows the gateway's field layouts are right.
//
// Usage: node conformance.js --host 127.0.0.1 --port N --scenario FILE
//        [--client-id N] [--timeout-ms N]
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");

function parseArguments(argv) {
  const options = { clientId: 31, timeoutMs: 15000 };
  for (let i = 0; i < argv.length; i += 2) {
    const [name, value] = [argv[i], argv[i + 1]];
    if (value === undefined) {
      throw new Error(`${name} needs a value`);
    }
    if (name === "--host") options.host = value;
    else if (name === "--port") options.port = Number(value);
    else if (name === "--scenario") options.scenario = value;
    else if (name === "--client-id") options.clientId = Number(value);
    else if (name === "--timeout-ms") options.timeoutMs = Number(value);
    else throw new Error(`unknown option ${name}`);
  }
  if (!options.host || !Number.isInteger(options.port) || !options.scenario) {
    throw new Error("--host, --port and --scenario are required");
  }
  return options;
}

// The client reads its host, port and rate limits from the environment and
// from a .env file in the working folder; neither may steer this test.
function isolateClientConfiguration() {
  for (const name of [
    "IB_HOST",
    "IB_PORT",
    "IB_TEST_ACCOUNT",
    "CLIENT_VERSION",
    "MAX_REQ_PER_SECOND",
    "ENV_CONFIG_TEST",
    "NODE_ENV",
  ]) {
    delete process.env[name];
  }
  process.chdir(fs.mkdtempSync(path.join(os.tmpdir(), "tws-conformance-")));
}

// Tags of the scenario's values and the ledger of every currency; the
// scenario also holds a value of a tag not asked for, which must not come.
const SUMMARY_TAGS = ["AccountType", "NetLiquidation", "BuyingPower", "Cushion", "$LEDGER:ALL"];

class Checker {
  constructor() {
    this.failures = [];
  }
  equal(what, actual, expected) {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a !== e) {
      this.failures.push(`${what}: got ${a}, expected ${e}`);
    }
  }
  fail(what) {
    this.failures.push(what);
  }
}

function contractOf(item) {
  return {
    conId: item.con_id ?? 0,
    symbol: item.symbol ?? "",
    secType: item.sec_type ?? "STK",
    exchange: item.exchange ?? "",
    currency: item.currency ?? "USD",
    localSymbol: item.local_symbol || item.symbol || "",
    tradingClass: item.trading_class ?? "",
  };
}

function pickContract(contract) {
  return {
    conId: contract.conId,
    symbol: contract.symbol,
    secType: contract.secType,
    exchange: contract.exchange,
    currency: contract.currency,
    localSymbol: contract.localSymbol,
    tradingClass: contract.tradingClass,
  };
}

function expectedOrder(order) {
  return {
    orderId: order.order_id,
    contract: contractOf(order),
    action: order.action ?? "BUY",
    totalQuantity: order.quantity,
    orderType: order.order_type ?? "LMT",
    lmtPrice: order.limit_price ?? undefined,
    auxPrice: order.aux_price ?? undefined,
    tif: order.tif ?? "DAY",
    account: order.account,
    clientId: order.client_id ?? 0,
    permId: order.perm_id ?? 0,
    status: order.status ?? "Submitted",
  };
}

function expectedOrderStatus(order) {
  const filled = order.filled ?? 0;
  return {
    orderId: order.order_id,
    status: order.status ?? "Submitted",
    filled,
    remaining: order.remaining ?? order.quantity - filled,
    avgFillPrice: order.average_fill_price ?? 0,
    permId: order.perm_id ?? 0,
    parentId: order.parent_id ?? 0,
    lastFillPrice: order.last_fill_price ?? 0,
    clientId: order.client_id ?? 0,
  };
}

// Resolves with the events collected between a request and its end event.
function collectUntil(ib, timeoutMs, itemEvent, endEvent, send) {
  return new Promise((resolve, reject) => {
    const items = [];
    const onItem = (...args) => items.push(args);
    const finish = () => {
      clearTimeout(timer);
      ib.off(itemEvent, onItem);
      ib.off(endEvent, finish);
      resolve(items);
    };
    const timer = setTimeout(() => {
      ib.off(itemEvent, onItem);
      ib.off(endEvent, finish);
      reject(new Error(`no ${endEvent} within ${timeoutMs} ms`));
    }, timeoutMs);
    ib.on(itemEvent, onItem);
    ib.on(endEvent, finish);
    send();
  });
}

function waitFor(ib, event, timeoutMs, send) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ${event} within ${timeoutMs} ms`)),
      timeoutMs);
    ib.once(event, (...args) => {
      clearTimeout(timer);
      resolve(args);
    });
    if (send) send();
  });
}

async function run(options, scenario, check) {
  const { IBApi, EventName } = require("@stoqey/ib");
  const ib = new IBApi({ host: options.host, port: options.port, clientId: options.clientId });
  const timeout = options.timeoutMs;
  const notices = [];
  ib.on(EventName.info, (message, code) => notices.push({ code, message }));
  ib.on(EventName.error, (error, code, id) => {
    check.fail(`client reported error ${code} (id ${id}): ${error.message}`);
  });

  const server = waitFor(ib, EventName.server, timeout);
  const startup = Promise.all([
    waitFor(ib, EventName.nextValidId, timeout),
    waitFor(ib, EventName.managedAccounts, timeout),
  ]);
  ib.connect(options.clientId);
  const [version, connectionTime] = await server;
  check.equal("server version", version, scenario.server_version ?? 193);
  if (scenario.connection_time) {
    check.equal("connection time", connectionTime, scenario.connection_time);
  }
  const [[nextValidId], [startupAccounts]] = await startup;
  check.equal("next valid id", nextValidId, scenario.next_valid_id ?? 1);
  check.equal("managed accounts at start", startupAccounts, scenario.accounts.join(","));

  const [accounts] = await waitFor(ib, EventName.managedAccounts, timeout, () =>
    ib.reqManagedAccts());
  check.equal("managed accounts", accounts, scenario.accounts.join(","));

  const positions = await collectUntil(ib, timeout, EventName.position, EventName.positionEnd,
    () => ib.reqPositions());
  ib.cancelPositions();
  check.equal("positions",
    positions.map(([account, contract, pos, avgCost]) => ({
      account, contract: pickContract(contract), pos, avgCost,
    })),
    (scenario.positions ?? []).map((p) => ({
      account: p.account, contract: contractOf(p), pos: p.position, avgCost: p.average_cost ?? 0,
    })));

  const summaryId = 9001;
  const summary = await collectUntil(ib, timeout, EventName.accountSummary,
    EventName.accountSummaryEnd, () => ib.reqAccountSummary(summaryId, "All",
      SUMMARY_TAGS.join(",")));
  ib.cancelAccountSummary(summaryId);
  const summaryText = (v) => (typeof v.value === "string" ? v.value : JSON.stringify(v.value));
  check.equal("account summary",
    summary.map(([id, account, tag, value, currency]) => ({ id, account, tag, value, currency })),
    (scenario.account_summary ?? [])
      .filter((v) => SUMMARY_TAGS.includes(v.tag))
      .concat(scenario.ledger ?? [])
      .map((v) => ({
        id: summaryId, account: v.account, tag: v.tag, value: summaryText(v),
        currency: v.currency ?? "",
      })));

  const statuses = [];
  const onStatus = (...args) => statuses.push(args);
  ib.on(EventName.orderStatus, onStatus);
  const orders = await collectUntil(ib, timeout, EventName.openOrder, EventName.openOrderEnd,
    () => ib.reqAllOpenOrders());
  ib.off(EventName.orderStatus, onStatus);
  check.equal("open orders",
    orders.map(([orderId, contract, order, state]) => ({
      orderId, contract: pickContract(contract), action: order.action,
      totalQuantity: order.totalQuantity, orderType: order.orderType, lmtPrice: order.lmtPrice,
      auxPrice: order.auxPrice, tif: order.tif, account: order.account,
      clientId: order.clientId, permId: order.permId, status: state.status,
    })),
    (scenario.open_orders ?? []).map(expectedOrder));
  check.equal("order statuses",
    statuses.map(([orderId, status, filled, remaining, avgFillPrice, permId, parentId,
      lastFillPrice, clientId]) => ({
      orderId, status, filled, remaining, avgFillPrice, permId, parentId, lastFillPrice,
      clientId,
    })),
    (scenario.open_orders ?? []).map(expectedOrderStatus));

  const account = scenario.accounts[0];
  const expectedPnL = (scenario.pnl ?? []).filter((p) => p.account === account);
  const pnlId = 9002;
  const updates = await new Promise((resolve, reject) => {
    const received = [];
    const timer = setTimeout(() => reject(new Error("P&L updates missing")), timeout);
    ib.on(EventName.pnl, (id, daily, unrealized, realized) => {
      received.push({ id, daily, unrealized, realized });
      if (received.length === expectedPnL.length) {
        clearTimeout(timer);
        resolve(received);
      }
    });
    ib.reqPnL(pnlId, account, "");
    if (expectedPnL.length === 0) {
      clearTimeout(timer);
      resolve(received);
    }
  });
  ib.cancelPnL(pnlId);
  check.equal("P&L updates", updates,
    expectedPnL.map((p) => ({
      id: pnlId, daily: p.daily ?? 0, unrealized: p.unrealized ?? 0, realized: p.realized ?? 0,
    })));

  check.equal("notices", notices, scenario.notices);
  ib.disconnect();
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const document = JSON.parse(fs.readFileSync(path.resolve(options.scenario), "utf8"));
  const scenario = document.tws;
  isolateClientConfiguration();
  const check = new Checker();
  try {
    await run(options, scenario, check);
  } catch (error) {
    check.fail(error.message);
  }
  if (check.failures.length > 0) {
    for (const failure of check.failures) console.error(`FAIL ${failure}`);
    console.log(`0 passed, ${check.failures.length} failed`);
    process.exit(1);
  }
  console.log(`conformance at server version ${scenario.server_version ?? 193}: 1 passed, 0 failed`);
  process.exit(0);
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
