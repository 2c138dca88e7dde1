#!/usr/bin/env python3
"""How quorvane-cli grows with the account.

For each size N it starts quorvane-sandbox with N positions and N orders in
the DXtrade account and in the gateway's account (bench/make_account.py),
then measures, over interleaved runs:

  DXtrade: `quorvane-cli positions` with the real protocol waits;
  IBKR:    `quorvane-cli status` and bench/ibkr/status.js (@stoqey/ib making
           the same requests of the same gateway).

Client CPU (user + system, 10 ms steps) and peak resident memory come from
GNU time (the kernel's accounting of the finished process), wall time from
the monotonic clock. "beyond waits" is the median wall time less the fixed waits of the
protocol: 5 s for DXtrade (3 s after ACCOUNTS, 2 s after the account switch),
none for IBKR. The IBKR ratio is median wall of status.js over median wall of
quorvane-cli status, as bench/ibkr/compare.sh defines it. Every run's output
is checked for the expected number of records.

Usage: bench/growth.py [-b RELEASE_BUILD_DIR] [-n RUNS] [--sizes N ...]
       [--brokers dxtrade ibkr] [--markdown]
Runs itself inside a private Secret Service session (DXtrade credentials).
"""

import argparse
import json
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(HERE))
import make_account  # noqa: E402

DXTRADE_WAITS_MS = 5000.0


def run_measured(command, out_path, environment=None):
    """Runs command; returns (wall ms, cpu ms, peak KiB) or raises on failure.

    The command runs under GNU time, which starts it from a small process: a
    child forked from this interpreter would carry the interpreter's resident
    size (the scenario documents) into its peak."""
    usage_path = str(out_path) + ".usage"
    with open(out_path, "wb") as out, open(str(out_path) + ".err", "wb") as err:
        start = time.monotonic()
        process = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", usage_path]
                                 + [str(part) for part in command],
                                 stdout=out, stderr=err, env=environment)
        wall = (time.monotonic() - start) * 1000.0
    if process.returncode != 0:
        raise RuntimeError(
            f"{' '.join(map(str, command))} exited {process.returncode}:\n"
            + pathlib.Path(str(out_path) + ".err").read_text(errors="replace")
        )
    user, system, peak = pathlib.Path(usage_path).read_text().split()[-3:]
    return wall, (float(user) + float(system)) * 1000.0, int(peak)


class Sandbox:
    def __init__(self, binary, folder, scenario):
        self.folder = folder
        ready = folder / "ready.json"
        self.process = subprocess.Popen(
            [binary, "--port", "0", "--tws-port", "0", "--ready-file", ready,
             "--scenario", scenario],
            stderr=open(folder / "sandbox.err", "wb"),
        )
        deadline = time.monotonic() + 60
        while not ready.exists() or ready.stat().st_size == 0:
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the sandbox did not start:\n"
                                   + (folder / "sandbox.err").read_text(errors="replace"))
            time.sleep(0.05)
        self.ready = json.loads(ready.read_text())

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait()


def count_lines_after_rule(path):
    """Rows of a report table: the lines after its line of dashes."""
    lines = pathlib.Path(path).read_text().splitlines()
    for index, line in enumerate(lines):
        if line.startswith("---"):
            return len(lines) - index - 1
    return 0


def median(values):
    return statistics.median(values)


def measure_dxtrade(cli, sandbox, size, runs, folder):
    config = folder / "dxtrade.toml"
    config.write_text(
        "[broker]\nbroker_type = \"dxtrade\"\n"
        f"base_url = \"{sandbox.ready['dxtrade_url']}\"\n"
        "username = \"demo\"\npassword = \"demo\"\n\n[account]\nid = \"DXP-1001\"\n"
    )
    environment = {k: v for k, v in os.environ.items() if k != "QUORVANE_DXTRADE_DELAY_SCALE"}
    command = [cli, "--config", config, "positions"]
    # The first run moves the credentials into the keyring, as a user's would.
    run_measured(command, folder / "dx.out", environment)
    walls, cpus, peaks = [], [], []
    for _ in range(runs):
        wall, cpu, peak = run_measured(command, folder / "dx.out", environment)
        rows = count_lines_after_rule(folder / "dx.out")
        if rows != size:
            raise RuntimeError(f"DXtrade positions listed {rows} rows, expected {size}")
        walls.append(wall)
        cpus.append(cpu)
        peaks.append(peak)
    return {"wall_ms": median(walls), "beyond_waits_ms": median(walls) - DXTRADE_WAITS_MS,
            "cpu_ms": median(cpus), "peak_mb": max(peaks) / 1024.0}


def measure_ibkr(cli, sandbox, size, runs, folder, client_id):
    port = sandbox.ready["tws_port"]
    node_script = HERE / "ibkr" / "status.js"
    cli_runs, node_runs = [], []
    for _ in range(runs):
        client_id += 2
        config = folder / "ibkr.toml"
        config.write_text(
            "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"http://127.0.0.1\"\n"
            f"gateway_address = \"127.0.0.1:{port}\"\nclient_id = {client_id}\n"
        )
        cli_runs.append(run_measured([cli, "--config", config, "status"], folder / "ib.out"))
        text = (folder / "ib.out").read_text()
        if f"Positions: {size}" not in text:
            raise RuntimeError(f"quorvane-cli status did not report {size} positions:\n{text}")
        node_runs.append(run_measured(
            ["node", node_script, "--host", "127.0.0.1", "--port", str(port),
             "--client-id", str(client_id + 1)], folder / "node.out"))
        text = (folder / "node.out").read_text()
        if f"Positions: {size}" not in text:
            raise RuntimeError(f"status.js did not report {size} positions:\n{text}")
    cli_wall = median([r[0] for r in cli_runs])
    node_wall = median([r[0] for r in node_runs])
    return {"wall_ms": cli_wall, "beyond_waits_ms": cli_wall,
            "cpu_ms": median([r[1] for r in cli_runs]),
            "peak_mb": max(r[2] for r in cli_runs) / 1024.0,
            "node_wall_ms": node_wall, "node_cpu_ms": median([r[1] for r in node_runs]),
            "node_peak_mb": max(r[2] for r in node_runs) / 1024.0,
            "ratio": node_wall / cli_wall}, client_id


def build_if_missing(build_dir):
    cli = build_dir / "cli" / "quorvane-cli"
    sandbox = build_dir / "sandbox" / "quorvane-sandbox"
    if not (cli.exists() and sandbox.exists()):
        subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build_dir, "--target", "quorvane-cli",
                        "quorvane-sandbox"], check=True)
    if not (HERE / "ibkr" / "node_modules" / "@stoqey" / "ib").exists():
        subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--prefer-offline"],
                       cwd=HERE / "ibkr", check=True, stdout=subprocess.DEVNULL)
    return cli, sandbox


def print_table(results, markdown):
    header = ["broker", "N+N", "wall beyond waits", "client CPU", "peak RSS",
              "@stoqey/ib wall", "@stoqey/ib RSS", "wall ratio"]
    rows = []
    for (broker, size), r in results:
        rows.append([
            broker, f"{size:,}", f"{r['beyond_waits_ms']:.0f} ms", f"{r['cpu_ms']:.0f} ms",
            f"{r['peak_mb']:.1f} MB",
            f"{r['node_wall_ms']:.0f} ms" if "node_wall_ms" in r else "",
            f"{r['node_peak_mb']:.1f} MB" if "node_peak_mb" in r else "",
            f"{r['ratio']:.1f}x" if "ratio" in r else "",
        ])
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for row in rows:
            print("| " + " | ".join(row) + " |")
        return
    widths = [max(len(str(x)) for x in column) for column in zip(header, *rows)]
    for row in [header] + rows:
        print("  ".join(str(x).rjust(w) for x, w in zip(row, widths)))


def main():
    parser = argparse.ArgumentParser(description="quorvane-cli growth with the account")
    parser.add_argument("-b", "--build", default=str(ROOT / "build" / "release"))
    parser.add_argument("-n", "--runs", type=int, default=3)
    parser.add_argument("--sizes", type=int, nargs="+", default=[0, 1000, 5000, 20000])
    parser.add_argument("--brokers", nargs="+", default=["dxtrade", "ibkr"],
                        choices=["dxtrade", "ibkr"])
    parser.add_argument("--markdown", action="store_true")
    parser.add_argument("--json", help="also write the figures to this file")
    options = parser.parse_args()

    if "dxtrade" in options.brokers and not os.environ.get("QUORVANE_PRIVATE_BUS"):
        script = ROOT / "scripts" / "with-secret-service.sh"
        os.execv(str(script), [str(script), sys.executable, __file__] + sys.argv[1:])

    build_dir = pathlib.Path(options.build).resolve()
    cli, sandbox_binary = build_if_missing(build_dir)
    default = json.loads(subprocess.run([sandbox_binary, "--print-default-scenario"],
                                        check=True, capture_output=True).stdout)
    results = []
    client_id = 5000
    folder = pathlib.Path(tempfile.mkdtemp(prefix="quorvane-growth-"))
    try:
        for size in options.sizes:
            scenario = folder / f"scenario-{size}.json"
            document = json.loads(json.dumps(default))
            make_account.grow(document, size, size)
            scenario.write_text(json.dumps(document, separators=(",", ":")))
            sandbox = Sandbox(sandbox_binary, folder, scenario)
            try:
                if "dxtrade" in options.brokers:
                    results.append((("dxtrade", size),
                                    measure_dxtrade(cli, sandbox, size, options.runs, folder)))
                if "ibkr" in options.brokers:
                    figures, client_id = measure_ibkr(cli, sandbox, size, options.runs, folder,
                                                      client_id)
                    results.append((("ibkr", size), figures))
            finally:
                sandbox.stop()
            (folder / "ready.json").unlink(missing_ok=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print_table(results, options.markdown)
    if options.json:
        pathlib.Path(options.json).write_text(json.dumps(
            [{"broker": b, "size": s, **r} for (b, s), r in results], indent=1))


if __name__ == "__main__":
    main()
