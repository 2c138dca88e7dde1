#!/usr/bin/env python3
"""How long the gateway takes to stream its positions and open orders.

Opens an API session (client id 77 unless --client-id), asks for the
positions and then for all open orders, and times each answer from the
request to its end marker while only watching the bytes go by: no message
is decoded, so the figures are the gateway's own floor for any client.

    quorvane-sandbox --scenario big.json --port 0 --tws-port 0 --ready-file r.json &
    bench/ibkr/gateway_floor.py --port PORT    # PORT: "tws_port" in r.json
"""

import argparse
import socket
import struct
import time


def framed(*fields):
    body = b"".join(field.encode() + b"\0" for field in fields)
    return struct.pack(">I", len(body)) + body


def read_until(sock, marker):
    """Bytes received until `marker` (a whole framed message) has arrived."""
    total = 0
    tail = b""
    while True:
        data = sock.recv(1 << 20)
        if not data:
            raise SystemExit("the gateway closed the connection")
        total += len(data)
        tail = (tail + data)[-64:]
        if marker in tail:
            return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--client-id", default="77")
    options = parser.parse_args()

    sock = socket.create_connection((options.host, options.port))
    versions = b"v176..193"
    sock.sendall(b"API\0" + struct.pack(">I", len(versions)) + versions)
    sock.recv(4096)  # the server version and connection time
    sock.sendall(framed("71", "2", options.client_id, ""))
    # The session's opening messages (next valid id, accounts, farm notices).
    time.sleep(0.3)
    sock.setblocking(False)
    try:
        while sock.recv(1 << 20):
            pass
    except BlockingIOError:
        pass
    sock.setblocking(True)

    start = time.monotonic()
    sock.sendall(framed("61", "1"))
    position_bytes = read_until(sock, framed("62", "1"))
    positions_done = time.monotonic()
    sock.sendall(framed("16", "1"))
    order_bytes = read_until(sock, framed("53", "1"))
    orders_done = time.monotonic()
    print(f"positions: {position_bytes / 1e6:.1f} MB in {(positions_done - start) * 1000:.0f} ms")
    print(f"open orders: {order_bytes / 1e6:.1f} MB in {(orders_done - positions_done) * 1000:.0f} ms")


if __name__ == "__main__":
    main()
