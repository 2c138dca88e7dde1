#!/usr/bin/env node
// Drives the independent TWS API client @stoqey/ib against a gateway and
// checks that everything it decodes equals the scenario the gateway serves.
// The client reports a message with a field too many or too few as an
// error, so a clean run also shows the gateway's field layouts are right.
//
// It then sends the order and contract requests (market and limit orders, a
// what-if order, a cancel, contract details, a symbol search) both through
// our own TWS API library (--our-requests, on a second connection) and
// through @stoqey/ib with the same inputs, and holds the two byte for byte
// against each other in the gateway's request log.
//
// Usage: node conformance.js --host 127.0.0.1 --port N --scenario FILE
//        --request-log FILE --our-requests BIN [--client-id N] [--timeout-ms N]
"use strict";

const { spawnSync } = require("child_process");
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
    else if (name === "--request-log") options.requestLog = value;
    else if (name === "--our-requests") options.ourRequests = value;
    else throw new Error(`unknown option ${name}`);
  }
  if (!options.host || !Number.isInteger(options.port) || !options.scenario ||
    !options.requestLog || !options.ourRequests) {
    throw new Error("--host, --port, --scenario, --request-log and --our-requests are required");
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

// JSON text with object keys sorted, so that key order never decides.
function canonical(value) {
  return JSON.stringify(value, (key, item) => {
    if (item === null || typeof item !== "object" || Array.isArray(item)) return item;
    return Object.fromEntries(Object.keys(item).sort().map((k) => [k, item[k]]));
  });
}

class Checker {
  constructor() {
    this.failures = [];
  }
  equal(what, actual, expected) {
    const a = canonical(actual);
    const e = canonical(expected);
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
  // Errors about orders are expected where the scenario refuses or cancels
  // one; they are compared at the end.
  const errors = [];
  ib.on(EventName.error, (error, code, id) => errors.push({ code, id, message: error.message }));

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

  const expectedErrors = await compareOrderRequests(ib, options, scenario, check);

  check.equal("notices", notices, scenario.notices);
  check.equal("errors", errors, expectedErrors);
  ib.disconnect();
}

// Resolves with the arguments of the first `event` that `matches`.
function waitForMatch(ib, event, timeoutMs, matches) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      ib.off(event, listener);
      reject(new Error(`no matching ${event} within ${timeoutMs} ms`));
    }, timeoutMs);
    const listener = (...args) => {
      if (!matches(...args)) return;
      clearTimeout(timer);
      ib.off(event, listener);
      resolve(args);
    };
    ib.on(event, listener);
  });
}

// The requests whose bytes must match.
const COMPARED = ["place_order", "cancel_order", "contract_details", "matching_symbols",
  "market_data_type", "market_data", "cancel_market_data", "completed_orders", "executions",
  "pnl_single", "cancel_pnl_single"];
const MARKET_REQUESTS = ["market_data_type", "market_data", "market_data", "cancel_market_data",
  "cancel_market_data", "completed_orders", "executions", "pnl_single", "cancel_pnl_single"];
const OUR_CLIENT_ID = 32;

function loggedRequests(file) {
  return fs.readFileSync(file, "utf8").split("\n").filter((line) => line.length > 0)
    .map((line) => JSON.parse(line));
}

// The compared requests of the connection that started with `clientId`.
function requestsOfClient(file, clientId) {
  const log = loggedRequests(file);
  const start = log.find((r) => r.request === "start_api" && r.fields[2] === String(clientId));
  if (!start) return [];
  return log.filter((r) => r.connection === start.connection && COMPARED.includes(r.request));
}

function stock(symbol) {
  return {
    conId: 0, symbol, secType: "STK", lastTradeDateOrContractMonth: "", strike: 0, right: "",
    multiplier: "", exchange: "SMART", primaryExch: "", currency: "USD", localSymbol: "",
    tradingClass: "", includeExpired: false, secIdType: "", secId: "", issuerId: "",
  };
}

// An order with every field set to what a client sends when nothing else is
// asked for: the protocol's defaults, and unset values left empty.
function order(action, totalQuantity, orderType, lmtPrice, tif, account, whatIf) {
  return {
    action, totalQuantity, orderType, lmtPrice, tif, account, whatIf,
    origin: 0, transmit: true, parentId: 0, blockOrder: false, sweepToFill: false,
    triggerMethod: 0, outsideRth: false, hidden: false, discretionaryAmt: 0, shortSaleSlot: 0,
    exemptCode: -1, ocaType: 0, allOrNone: false, eTradeOnly: false, firmQuoteOnly: false,
    auctionStrategy: 0, overridePercentageConstraints: false, continuousUpdate: false,
    optOutSmartRouting: false, notHeld: false, solicited: false, randomizeSize: false,
    randomizePrice: false, adjustableTrailingUnit: 0, dontUseAutoPriceForHedge: false,
    isOmsContainer: false, discretionaryUpToLimitPrice: false, autoCancelParent: false,
    professionalCustomer: false, includeOvernight: false,
  };
}

// The orders of our library's typed tickets (our_requests.cpp), field by
// field as TWS reads them: a stop's trigger in auxPrice, a trailing stop's
// amount in auxPrice or its percent in trailingPercent with the first stop
// in trailStopPrice, and a bracket's exits under the entry's id, in one OCA
// group, with only the last transmitted.
function typedOrders(account, ids) {
  const [stop, stopLimit, trailAmount, trailPercent, entry, takeProfit, stopLoss] = ids;
  const with_ = (base, extra) => Object.assign(base, extra);
  const oca = { parentId: entry, ocaGroup: `bracket-${entry}`, ocaType: 1 };
  return [
    { symbol: "AAPL", fields: with_(order("SELL", 2, "STP", undefined, "DAY", account, false),
      { orderId: stop, auxPrice: 150.25 }) },
    { symbol: "MSFT", fields: with_(order("BUY", 4, "STP LMT", 421, "GTC", account, false),
      { orderId: stopLimit, auxPrice: 420.5 }) },
    { symbol: "AAPL", fields: with_(order("SELL", 6, "TRAIL", undefined, "DAY", account, false),
      { orderId: trailAmount, auxPrice: 1.5 }) },
    { symbol: "AAPL", fields: with_(order("SELL", 7, "TRAIL", undefined, "GTC", account, false),
      { orderId: trailPercent, trailingPercent: 2.5, trailStopPrice: 160 }) },
    { symbol: "AAPL", fields: with_(order("BUY", 10, "LMT", 150, "DAY", account, false),
      { orderId: entry, transmit: false }) },
    { symbol: "AAPL", fields: with_(order("SELL", 10, "LMT", 190, "DAY", account, false),
      { orderId: takeProfit, transmit: false, ...oca }) },
    { symbol: "AAPL", fields: with_(order("SELL", 10, "STP", undefined, "DAY", account, false),
      { orderId: stopLoss, auxPrice: 140, ...oca }) },
  ].filter((item) => item.fields.orderId !== undefined);
}

// Waits until the gateway has logged `count` compared requests of the client.
async function waitForRequests(file, clientId, count, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (requestsOfClient(file, clientId).length < count && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

function figure(value) {
  if (value === undefined || value === null || value === "") return undefined;
  const number = Number(value);
  return number === Number.MAX_VALUE ? undefined : number;
}

async function compareOrderRequests(ib, options, scenario, check) {
  const { EventName } = require("@stoqey/ib");
  const timeout = options.timeoutMs;
  const ours = spawnSync(options.ourRequests,
    [`${options.host}:${options.port}`, String(OUR_CLIENT_ID)],
    { encoding: "utf8", timeout });
  if (ours.status !== 0) {
    check.fail(`our requests failed (${ours.status}): ${ours.stderr}`);
    return [];
  }
  const decoded = JSON.parse(ours.stdout);
  const sent = requestsOfClient(options.requestLog, OUR_CLIENT_ID);
  const idsOf = (name, index) => sent.filter((r) => r.request === name)
    .map((r) => Number(r.fields[index]));
  const [marketId, limitId, previewId] = idsOf("place_order", 1);
  const [detailsId] = idsOf("contract_details", 2);
  const [symbolsId] = idsOf("matching_symbols", 1);
  const account = scenario.accounts[0];
  const listed = scenario.contracts ?? [];
  const aapl = listed.find((c) => c.symbol === "AAPL");

  const statuses = [];
  const onStatus = (orderId, status, filled, remaining) =>
    statuses.push({ orderId, status, filled, remaining });
  const executions = [];
  const onExecution = (reqId, contract, execution) => executions.push({
    orderId: execution.orderId, symbol: contract.symbol, shares: execution.shares,
    price: execution.price, side: execution.side,
  });
  const commissions = [];
  const onCommission = (report) => commissions.push(report.commission);
  ib.on(EventName.orderStatus, onStatus);
  ib.on(EventName.execDetails, onExecution);
  ib.on(EventName.commissionReport, onCommission);

  const filled = waitForMatch(ib, EventName.orderStatus, timeout,
    (orderId, status) => orderId === marketId && status === "Filled");
  ib.placeOrder(marketId, stock("AAPL"), order("BUY", 10, "MKT", undefined, "DAY", account, false));
  ib.placeOrder(limitId, stock("MSFT"), order("SELL", 5, "LMT", 411.25, "GTC", account, false));
  await filled;

  const previewed = waitForMatch(ib, EventName.openOrder, timeout,
    (orderId) => orderId === previewId);
  ib.placeOrder(previewId, stock("AAPL"), order("BUY", 3, "LMT", 150.5, "DAY", account, true));
  const [, , previewOrder, previewState] = await previewed;
  const whatIf = scenario.what_if ?? {};
  const expectedFigures = {
    initMarginBefore: figure(whatIf.init_margin_before),
    initMarginAfter: figure(whatIf.init_margin_after),
    maintMarginChange: figure(whatIf.maint_margin_change),
    equityWithLoanAfter: figure(whatIf.equity_with_loan_after),
    commission: figure(whatIf.commission),
    maxCommission: figure(whatIf.max_commission),
    commissionCurrency: whatIf.commission_currency ?? "",
  };
  check.equal("what-if flag", previewOrder.whatIf, true);
  check.equal("what-if figures", {
    initMarginBefore: previewState.initMarginBefore,
    initMarginAfter: previewState.initMarginAfter,
    maintMarginChange: previewState.maintMarginChange,
    equityWithLoanAfter: previewState.equityWithLoanAfter,
    commission: previewState.commission,
    maxCommission: previewState.maxCommission,
    commissionCurrency: previewState.commissionCurrency,
  }, expectedFigures);
  const nullable = (v) => (v === undefined ? null : v);
  check.equal("our what-if figures", decoded.preview, {
    init_margin_before: nullable(expectedFigures.initMarginBefore),
    init_margin_after: nullable(expectedFigures.initMarginAfter),
    maint_margin_change: nullable(expectedFigures.maintMarginChange),
    equity_with_loan_after: nullable(expectedFigures.equityWithLoanAfter),
    commission: nullable(expectedFigures.commission),
    max_commission: nullable(expectedFigures.maxCommission),
    commission_currency: expectedFigures.commissionCurrency,
  });

  const cancelled = waitForMatch(ib, EventName.orderStatus, timeout,
    (orderId, status) => orderId === limitId && status === "Cancelled");
  ib.cancelOrder(limitId);
  await cancelled;
  check.equal("our cancel", decoded.cancel_status, "Cancelled");

  ib.off(EventName.orderStatus, onStatus);
  ib.off(EventName.execDetails, onExecution);
  ib.off(EventName.commissionReport, onCommission);
  check.equal("order statuses of placed orders", statuses, [
    { orderId: marketId, status: "PreSubmitted", filled: 0, remaining: 10 },
    { orderId: marketId, status: "Submitted", filled: 0, remaining: 10 },
    { orderId: marketId, status: "Filled", filled: 10, remaining: 0 },
    { orderId: limitId, status: "PreSubmitted", filled: 0, remaining: 5 },
    { orderId: limitId, status: "Submitted", filled: 0, remaining: 5 },
    { orderId: limitId, status: "Cancelled", filled: 0, remaining: 5 },
  ]);
  check.equal("executions", executions, [
    { orderId: marketId, symbol: "AAPL", shares: 10, price: aapl.last_price, side: "BOT" },
  ]);
  check.equal("commissions", commissions, [scenario.commission_per_fill ?? 1]);

  const remaining = await collectUntil(ib, timeout, EventName.openOrder, EventName.openOrderEnd,
    () => ib.reqAllOpenOrders());
  check.equal("open orders after fill and cancel", remaining.map(([orderId]) => orderId),
    (scenario.open_orders ?? []).map((o) => o.order_id));

  const details = await collectUntil(ib, timeout, EventName.contractDetails,
    EventName.contractDetailsEnd, () => ib.reqContractDetails(detailsId, stock("AAPL")));
  const expectedDetails = listed.filter((c) => c.symbol === "AAPL" &&
    (c.sec_type ?? "STK") === "STK" && (c.currency ?? "USD") === "USD");
  check.equal("contract details",
    details.map(([id, d]) => ({
      id, conId: d.contract.conId, symbol: d.contract.symbol, longName: d.longName,
      minTick: d.minTick, tradingHours: d.tradingHours, primaryExch: d.contract.primaryExch,
    })),
    expectedDetails.map((c) => ({
      id: detailsId, conId: c.con_id, symbol: c.symbol, longName: c.long_name ?? "",
      minTick: c.min_tick ?? 0.01, tradingHours: c.trading_hours ?? "",
      primaryExch: c.primary_exchange ?? "",
    })));
  check.equal("our contract details", decoded.details, expectedDetails.map((c) => ({
    con_id: c.con_id, long_name: c.long_name ?? "",
    trading_hours: (c.trading_hours ?? "").split(";").filter((day) => day.length > 0),
  })));

  const [samplesId, samples] = await waitFor(ib, EventName.symbolSamples, timeout,
    () => ib.reqMatchingSymbols(symbolsId, "app"));
  const expectedSamples = listed.filter((c) => c.symbol.toLowerCase().startsWith("app") ||
    (c.description ?? "").toLowerCase().includes("app"))
    .map((c) => ({ symbol: c.symbol, sec_type: c.sec_type ?? "STK", description: c.description ?? "" }));
  check.equal("symbol samples id", samplesId, symbolsId);
  check.equal("symbol samples", samples.map((s) => ({
    symbol: s.contract.symbol, sec_type: s.contract.secType, description: s.contract.description,
  })), expectedSamples);
  check.equal("our symbol samples", decoded.symbols, expectedSamples);

  const marketErrors = await compareMarketRequests(ib, options, scenario, check, decoded, sent);
  // Stop, stop-limit, trailing-stop and bracket orders under the ids our
  // library gave them.
  const typedIds = idsOf("place_order", 1).slice(3);
  const typed = typedOrders(account, typedIds);
  check.equal("typed orders sent by our library", typedIds.length, typed.length);
  for (const { symbol, fields } of typed) {
    ib.placeOrder(fields.orderId, stock(symbol), fields);
  }
  await waitForRequests(options.requestLog, options.clientId, 6 + MARKET_REQUESTS.length + typed.length, timeout);

  // Same inputs, same bytes.
  const theirs = requestsOfClient(options.requestLog, options.clientId);
  const names = ["place_order", "place_order", "place_order", "cancel_order", "contract_details",
    "matching_symbols", ...MARKET_REQUESTS, ...typed.map(() => "place_order")];
  check.equal("requests sent by our library", sent.map((r) => r.request), names);
  check.equal("requests sent by @stoqey/ib", theirs.map((r) => r.request), names);
  for (let i = 0; i < Math.min(theirs.length, sent.length); ++i) {
    check.equal(`${sent[i].request} #${i} fields`, sent[i].fields, theirs[i].fields);
  }
  return [{ code: 202, id: limitId, message: "Order Canceled - reason:" }, ...marketErrors];
}

// A stock as market-data requests name it: no contract id, no strike.
function quotedStock(symbol) {
  return { symbol, secType: "STK", exchange: "SMART", currency: "USD" };
}

// The first ticks the gateway plays for `data`, as @stoqey/ib reports them
// (a price tick is followed by the size it carried) and as our library does.
function expectedTicks(data) {
  const delayed = data.access === "delayed";
  const type = (live) => (delayed ? { 1: 66, 2: 67, 4: 68, 8: 74, 9: 75, 45: 88 }[live] : live);
  const sizeType = { 1: 0, 2: 3, 4: 5, 66: 69, 67: 70, 68: 71 };
  const theirs = [{ marketDataType: delayed ? 3 : 1 }];
  const ours = [{ market_data_type: delayed ? 3 : 1 }];
  if (delayed) ours.push({ notice: 10167 });
  ours.push({ min_tick: 0.01 });
  for (const [live, price, size] of [[1, data.bid, data.bid_size], [2, data.ask, data.ask_size],
    [4, data.last, data.last_size]]) {
    theirs.push({ type: type(live), price });
    // @stoqey/ib 1.6.10 passes the size on only when its tick type is not 0,
    // so the live bid's size never reaches its listeners.
    if (sizeType[type(live)] !== 0) theirs.push({ type: sizeType[type(live)], size });
    ours.push({ type: type(live), price, size });
  }
  theirs.push({ type: type(8), size: data.volume });
  ours.push({ type: type(8), size: data.volume });
  theirs.push({ type: type(9), price: data.close });
  ours.push({ type: type(9), price: data.close, size: null });
  theirs.push({ type: type(45), value: String(data.last_time) });
  ours.push({ type: type(45), value: String(data.last_time) });
  return { theirs, ours };
}

async function compareMarketRequests(ib, options, scenario, check, decoded, sent) {
  const { EventName } = require("@stoqey/ib");
  const timeout = options.timeoutMs;
  const account = scenario.accounts[0];
  const fieldOf = (name, index) => sent.filter((r) => r.request === name)
    .map((r) => Number(r.fields[index]));
  const [aaplId, msftId] = fieldOf("market_data", 2);
  const [executionsId] = fieldOf("executions", 2);
  const [pnlId] = fieldOf("pnl_single", 1);
  const played = Object.fromEntries((scenario.market_data ?? []).map((d) => [d.symbol, d]));

  const ticks = { [aaplId]: [], [msftId]: [] };
  const onPrice = (id, type, price) => ticks[id]?.push({ type, price });
  const onSize = (id, type, size) => ticks[id]?.push({ type, size });
  const onType = (id, marketDataType) => ticks[id]?.push({ marketDataType });
  const streamed = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("first ticks missing")), timeout);
    let ended = 0;
    ib.on(EventName.tickString, function onString(id, type, value) {
      if (!ticks[id]) return;
      ticks[id].push({ type, value });
      if (++ended === 2) {
        clearTimeout(timer);
        ib.off(EventName.tickString, onString);
        resolve();
      }
    });
  });
  ib.on(EventName.tickPrice, onPrice);
  ib.on(EventName.tickSize, onSize);
  ib.on(EventName.marketDataType, onType);
  ib.reqMarketDataType(3);
  ib.reqMktData(aaplId, quotedStock("AAPL"), "", false, false);
  ib.reqMktData(msftId, quotedStock("MSFT"), "", false, false);
  await streamed;
  ib.off(EventName.tickPrice, onPrice);
  ib.off(EventName.tickSize, onSize);
  ib.off(EventName.marketDataType, onType);
  ib.cancelMktData(aaplId);
  ib.cancelMktData(msftId);
  const aapl = expectedTicks(played.AAPL);
  const msft = expectedTicks(played.MSFT);
  check.equal("ticks of AAPL", ticks[aaplId], aapl.theirs);
  check.equal("ticks of MSFT (delayed)", ticks[msftId], msft.theirs);
  check.equal("our ticks", decoded.ticks, { AAPL: aapl.ours, MSFT: msft.ours });

  const expectedCompleted = (scenario.completed_orders ?? []).map((o) => ({
    symbol: o.symbol, status: o.status ?? "Filled", filled: o.filled ?? 0, permId: o.perm_id ?? 0,
    completedTime: o.completed_time ?? "",
  }));
  const completed = await collectUntil(ib, timeout, EventName.completedOrder,
    EventName.completedOrdersEnd, () => ib.reqCompletedOrders(false));
  // @stoqey/ib reads no faProfile in this message, which TWS writes below 177.
  if ((scenario.server_version ?? 193) >= 177) {
    check.equal("completed orders", completed.map(([contract, order, state]) => ({
      symbol: contract.symbol, status: state.status, filled: order.filledQuantity,
      permId: order.permId, completedTime: state.completedTime,
    })), expectedCompleted);
  }
  check.equal("our completed orders", decoded.completed, expectedCompleted.map((o) => ({
    symbol: o.symbol, status: o.status, filled: o.filled, perm_id: o.permId,
    completed_time: o.completedTime,
  })));

  const listed = [];
  const onCommission = (report) => listed.push({ commission: report.commission,
    realized: report.realizedPNL });
  ib.on(EventName.commissionReport, onCommission);
  const executions = await collectUntil(ib, timeout, EventName.execDetails,
    EventName.execDetailsEnd, () => ib.reqExecutions(executionsId, { acctCode: account }));
  ib.off(EventName.commissionReport, onCommission);
  const ofAccount = (scenario.executions ?? []).filter((e) => e.account === account);
  check.equal("executions listed", executions.map(([id, contract, e]) => ({
    id, symbol: contract.symbol, execId: e.execId, shares: e.shares, price: e.price,
  })), ofAccount.map((e) => ({
    id: executionsId, symbol: e.symbol, execId: e.exec_id, shares: e.shares, price: e.price,
  })));
  check.equal("commission reports listed", listed, ofAccount.map((e) => ({
    commission: e.commission ?? 1, realized: e.realized_pnl ?? Number.MAX_VALUE,
  })));
  check.equal("our executions", decoded.executions, ofAccount.flatMap((e) => [
    { exec_id: e.exec_id, shares: e.shares, price: e.price },
    { commission: e.commission ?? 1, realized: e.realized_pnl ?? null },
  ]));

  const [, pos, , , , value] = await waitFor(ib, EventName.pnlSingle, timeout,
    () => ib.reqPnLSingle(pnlId, account, "", 265598));
  ib.cancelPnLSingle(pnlId);
  check.equal("single P&L", { pos, value }, decoded.pnl_single ?? {});
  // One more round trip, so that the cancel is in the log when it is read.
  await waitFor(ib, EventName.managedAccounts, timeout, () => ib.reqManagedAccts());

  const notSubscribed = "Requested market data is not subscribed. Displaying delayed market data.";
  const errors = [{ code: 10167, id: msftId, message: notSubscribed }];
  if ((scenario.server_version ?? 193) < 177) {
    const underrun = "Underrun error on COMPLETED_ORDER: End of message reached. Please report to " +
      "https://github.com/stoqey/ib";
    for (let i = 0; i < expectedCompleted.length; ++i) {
      errors.push({ code: 505, id: -1, message: underrun });
    }
  }
  return errors;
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
