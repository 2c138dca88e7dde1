#!/usr/bin/env node
// Starts quorvane-sandbox with a scenario on free loopback ports, runs a
// Node script against its TWS API gateway, stops the sandbox and exits with
// the script's status.
//
// Usage: node with_sandbox.js --sandbox BIN --scenario FILE --node-modules DIR
//        [--server-version N] -- SCRIPT [ARGS...]
// The script gets "--host 127.0.0.1 --port N --scenario FILE --request-log
// FILE" after ARGS.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const READY_TIMEOUT_MS = 10000;

function parseArguments(argv) {
  const separator = argv.indexOf("--");
  if (separator < 0 || separator + 1 >= argv.length) {
    throw new Error("usage: with_sandbox.js OPTIONS -- SCRIPT [ARGS...]");
  }
  const options = { script: argv.slice(separator + 1) };
  const own = argv.slice(0, separator);
  for (let i = 0; i < own.length; i += 2) {
    const [name, value] = [own[i], own[i + 1]];
    if (value === undefined) throw new Error(`${name} needs a value`);
    if (name === "--sandbox") options.sandbox = value;
    else if (name === "--scenario") options.scenario = value;
    else if (name === "--node-modules") options.nodeModules = value;
    else if (name === "--server-version") options.serverVersion = Number(value);
    else throw new Error(`unknown option ${name}`);
  }
  if (!options.sandbox || !options.scenario || !options.nodeModules) {
    throw new Error("--sandbox, --scenario and --node-modules are required");
  }
  return options;
}

function waitForReadyFile(file, sandbox) {
  return new Promise((resolve, reject) => {
    const deadline = Date.now() + READY_TIMEOUT_MS;
    const poll = () => {
      if (sandbox.exitCode !== null) {
        reject(new Error(`sandbox exited with status ${sandbox.exitCode} before it was ready`));
        return;
      }
      if (fs.existsSync(file)) {
        resolve(JSON.parse(fs.readFileSync(file, "utf8")));
        return;
      }
      if (Date.now() > deadline) {
        reject(new Error(`sandbox not ready within ${READY_TIMEOUT_MS} ms`));
        return;
      }
      setTimeout(poll, 50);
    };
    poll();
  });
}

function run(command, args, options) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { stdio: "inherit", ...options });
    child.on("exit", (code, signal) => resolve(signal ? 1 : code));
  });
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "tws-sandbox-"));
  const document = JSON.parse(fs.readFileSync(options.scenario, "utf8"));
  if (options.serverVersion) {
    document.tws.server_version = options.serverVersion;
  }
  const scenario = path.join(folder, "scenario.json");
  fs.writeFileSync(scenario, JSON.stringify(document));
  const ready = path.join(folder, "ready.json");
  const requestLog = path.join(folder, "requests.jsonl");

  const sandbox = spawn(options.sandbox, [
    "--scenario", scenario, "--port", "0", "--tws-port", "0", "--ready-file", ready,
    "--request-log", requestLog,
  ], { stdio: ["ignore", "inherit", "inherit"] });
  let status = 1;
  try {
    const { tws_port: port } = await waitForReadyFile(ready, sandbox);
    const [script, ...args] = options.script;
    // Only what Node needs: no IB_HOST, IB_PORT or other client settings.
    const env = { PATH: process.env.PATH, NODE_PATH: path.resolve(options.nodeModules) };
    status = await run(process.execPath, [
      script, ...args, "--host", "127.0.0.1", "--port", String(port), "--scenario", scenario,
      "--request-log", requestLog,
    ], { env, cwd: folder });
  } catch (error) {
    console.error(error.message);
  } finally {
    sandbox.kill("SIGTERM");
    await new Promise((resolve) => {
      if (sandbox.exitCode !== null) resolve();
      else sandbox.on("exit", resolve);
    });
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(status);
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
