#!/usr/bin/env bash
# The Windows phase: builds the Windows program (scripts/build-windows.sh) and
# runs, under Wine in a fresh prefix set to Windows 10 with the crash dialog
# off:
#   1. the Windows platform tests (Credential Manager, folders, atomic
#      replace, time zones);
#   2. quorvane-cli.exe, unpacked from the zip as a user gets it, against the
#      sandbox running natively: DXtrade over
#      TLS to `localhost` with the sandbox's test CA in the user's root store
#      (refused before the CA is trusted), the credentials moved from the
#      configuration under %APPDATA% into the Credential Manager, the four
#      reports byte for byte as the Linux program prints them, a `buy --yes`,
#      `probe-history`, and Interactive Brokers' status through the gateway.
# The Linux debug build must exist (the sandbox and the Linux program serve
# as the peer and the reference).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-windows.sh >/dev/null

wine=/usr/lib/wine/wine64
platform_tests=build/windows/tests/windows/windows_platform_tests.exe
trust_ca=build/windows/tests/windows/trust_test_ca.exe
linux_cli=build/debug/cli/quorvane-cli
sandbox=build/debug/sandbox/quorvane-sandbox
for program in "$linux_cli" "$sandbox"; do
  [[ -x $program ]] || {
    echo "windows-check: $program is missing; build the debug preset first" >&2
    exit 1
  }
done

work=$(mktemp -d)
(cd "$work" && cmake -E tar xf "$OLDPWD"/build/windows/quorvane-cli-*-windows-x86_64.zip)
exe=$(echo "$work"/quorvane-cli-*-windows-x86_64/quorvane-cli.exe)
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Probe and order waits shortened as in the Linux end-to-end tests.
export QUORVANE_DXTRADE_DELAY_SCALE=0.05
source scripts/sandbox-background.sh
finish() {
  stop_sandbox
  WINEPREFIX="$work/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# A Unix path as the Windows program sees it (Wine's drive Z: is /).
windows_path() { echo "Z:${1//\//\\}"; }
run_exe() { "$wine" "$exe" "$@"; }

echo "-- Wine prefix (Windows 10, no crash dialog)"
"$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  >/dev/null 2>&1

echo "-- Windows platform tests"
"$wine" "$platform_tests" --gtest_brief=1 || fail "Windows platform tests"

# The built-in scenario with a password beyond the basic plane, which
# travels from the configuration through the Credential Manager to the login.
mkdir -p "$work/sandbox"
"$sandbox" --print-default-scenario |
  sed 's/"password": "demo"/"password": "p\\u00e4ss\\ud83d\\udd11"/' >"$work/scenario.json"
grep -q 'ud83d' "$work/scenario.json" || fail "the scenario's password was not replaced"
start_sandbox "$sandbox" "$work/sandbox" --tls --write-ca "$work/ca.pem" \
  --scenario "$work/scenario.json"
dxtrade_url=$(sed -n 's/.*"dxtrade_url":"\([^"]*\)".*/\1/p' <<<"$sandbox_ready")
dxtrade_url=${dxtrade_url/127.0.0.1/localhost}
tws_port=$(sed -n 's/.*"tws_port":\([0-9]*\).*/\1/p' <<<"$sandbox_ready")

dxtrade_config() {
  printf '[broker]\nbroker_type = "dxtrade"\nbase_url = "%s"\nusername = "demo"\npassword = "%s"\n' \
    "$dxtrade_url" "$1"
}
appdata="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
mkdir -p "$appdata/quorvane"
dxtrade_config 'p\u00E4ss\U0001F511' >"$appdata/quorvane/config.toml"

echo "-- DXtrade over TLS: refused while the sandbox's CA is not trusted"
if run_exe status >"$work/out" 2>"$work/err"; then
  fail "status succeeded against an untrusted certificate"
elif ! grep -q 'Connection failed: .*certificate' "$work/err"; then
  fail "untrusted certificate: unexpected error: $(cat "$work/err")"
fi

"$wine" "$trust_ca" "$(windows_path "$work/ca.pem")" || fail "adding the test CA"

# The reference: the Linux program against the same sandbox (its own
# keyring, the CA given by file).
mkdir -p "$work/linux"
dxtrade_config 'p\u00E4ss\U0001F511' >"$work/linux/config.toml"
linux_run() {
  SSL_CERT_FILE="$work/ca.pem" scripts/with-secret-service.sh "$linux_cli" \
    --config "$work/linux/config.toml" "$@" 2>/dev/null
}

echo "-- DXtrade reports: configuration from %APPDATA%, credentials into the Credential Manager"
for command in status positions orders accounts; do
  if ! run_exe "$command" >"$work/$command.out" 2>"$work/$command.err"; then
    fail "$command: $(cat "$work/$command.err")"
    continue
  fi
  # The Linux program moves its own credentials anew on each run.
  dxtrade_config 'p\u00E4ss\U0001F511' >"$work/linux/config.toml"
  linux_run "$command" >"$work/$command.linux" || true
  [[ -s $work/$command.out ]] && cmp -s "$work/$command.out" "$work/$command.linux" ||
    fail "$command differs from the Linux program's: $(diff "$work/$command.linux" "$work/$command.out" | head -n 20)"
done
if grep -q 'password\|username' "$appdata/quorvane/config.toml"; then
  fail "the configuration still holds the credentials after migration"
fi
grep -q '^\[\[hotkeys\]\]' "$appdata/quorvane/config.toml" ||
  fail "the configuration was not rewritten with its defaults"

echo "-- DXtrade order preview, order and history probe"
run_exe buy AAPL 1 --limit 150 --preview >"$work/preview.out" 2>"$work/preview.err" ||
  fail "buy --preview: $(cat "$work/preview.err")"
dxtrade_config 'p\u00E4ss\U0001F511' >"$work/linux/config.toml"
linux_run buy AAPL 1 --limit 150 --preview >"$work/preview.linux" || true
[[ -s $work/preview.out ]] && cmp -s "$work/preview.out" "$work/preview.linux" ||
  fail "buy --preview differs from the Linux program's: $(diff "$work/preview.linux" "$work/preview.out" | head -n 20)"
run_exe buy AAPL 1 --limit 150 --yes --wait 1 >"$work/buy.out" 2>"$work/buy.err" ||
  fail "buy --yes: $(cat "$work/buy.err")"
order_id=$(sed -n 's/^Order \([0-9]\+\) WORKING$/\1/p' "$work/buy.out")
[[ -n $order_id ]] || fail "buy --yes printed: $(cat "$work/buy.out")"
journal="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/quorvane/journal.jsonl"
grep -q "\"outcome\":\"working\".*\"orderId\\\\\":${order_id:-none}" "$journal" 2>/dev/null ||
  fail "the order is not in the journal under %LOCALAPPDATA%"
# Wine keeps no access lists: the user-only one the journal's folder and file
# are created with shows as Unix mode bits without access for others.
for made in "$journal" "$journal.lock" "$(dirname "$journal")"; do
  [[ -e $made ]] && (((8#$(stat -c %a "$made") & 7) == 0)) ||
    fail "$made is open to others: $(stat -c %A "$made" 2>&1)"
done
run_exe probe-history >"$work/probe.out" 2>"$work/probe.err" ||
  fail "probe-history: $(cat "$work/probe.err")"
# The order just placed is among those the push stream reports.
grep -q "^  \[handshake\] AAPL WORKING chain=${order_id:-none}$" "$work/probe.err" &&
  grep -q '^POST sent, listening for WS response...$' "$work/probe.err" ||
  fail "probe-history printed: $(cat "$work/probe.err")"

echo "-- Interactive Brokers through the gateway, configuration at a path beyond ASCII"
ib_folder="$work/Åsa"
mkdir -p "$ib_folder"
printf '[broker]\nbroker_type = "ibkr"\nbase_url = "https://ibkr.example"\ngateway_address = "127.0.0.1:%s"\nclient_id = 7\n' \
  "$tws_port" >"$ib_folder/config.toml"
run_exe --config "$(windows_path "$ib_folder/config.toml")" status >"$work/ib.out" \
  2>"$work/ib.err" || fail "IB status: $(cat "$work/ib.err")"
"$linux_cli" --config "$ib_folder/config.toml" status >"$work/ib.linux" 2>/dev/null || true
grep -q '^=== Account Status ===$' "$work/ib.out" && cmp -s "$work/ib.out" "$work/ib.linux" ||
  fail "IB status differs from the Linux program's: $(diff "$work/ib.linux" "$work/ib.out" | head -n 20)"

if ((failures > 0)); then
  echo "windows-check: $failures failure(s)" >&2
  exit 1
fi
echo "windows-check: all passed"
