#!/usr/bin/env python3
"""Writes a sandbox scenario document for a large account.

Reads a scenario document (usually the built-in one) on standard input and
writes it to standard output with N positions and N orders in the first
DXtrade account that has positions (DXP-1001 in the default) and in the
gateway's first account (DU1234567), in place of the ones it had. The records
carry the fields the platforms send, with varied symbols, sides, quantities,
prices and order types; the same N always gives the same document.

    quorvane-sandbox --print-default-scenario |
        bench/make_account.py --positions 20000 --orders 20000 >big.json
    quorvane-sandbox --scenario big.json ...
"""

import argparse
import json
import random
import string
import sys

EPOCH_MS = 1765548000000  # 2025-12-12 14:00 UTC
ORDER_TYPES = [("LIMIT", "LMT"), ("STOP", "STP"), ("MARKET", "MKT"), ("STOP_LIMIT", "STP LMT")]
TIME_IN_FORCE = ["DAY", "GTC", "IOC", "FOK"]
EXCHANGES = [("NASDAQ", "NMS"), ("NYSE", "NYSE"), ("ARCA", "ARCA"), ("BATS", "BATS")]


def symbol_of(index):
    """A distinct one-to-five-letter ticker for each index."""
    letters = string.ascii_uppercase
    text = ""
    index += 1
    while index > 0:
        index, digit = divmod(index - 1, len(letters))
        text = letters[digit] + text
    return text


def price(rng):
    return round(rng.uniform(1.0, 900.0), 2)


def dxtrade_position(rng, account, index):
    symbol = symbol_of(index)
    quantity = rng.choice([-1, 1]) * rng.randint(1, 5000)
    basis = price(rng)
    cost = round(quantity * basis, 2)
    opened = EPOCH_MS - rng.randint(0, 90 * 86400) * 1000
    return {
        "uid": f"pos-{index + 1}",
        "accountId": account,
        "positionKey": {
            "instrumentId": 10000 + index,
            "positionCode": f"{symbol}-{'L' if quantity > 0 else 'S'}{index + 1}",
        },
        "quantity": quantity,
        "cost": cost,
        "costBasis": basis,
        "openCost": cost,
        "marginRate": rng.choice([0.25, 0.3, 0.5, 1.0]),
        "time": opened,
        "modifiedTime": opened + rng.randint(0, 3600) * 1000,
        "userLogin": "demo",
        "symbol": symbol,
    }


def dxtrade_order(rng, account, index):
    symbol = symbol_of(rng.randrange(0, 4 * (index + 1)))
    order_type, _ = rng.choice(ORDER_TYPES)
    quantity = rng.choice([-1, 1]) * rng.randint(1, 1000)
    limit = price(rng)
    order_id = 600001 + index
    created = EPOCH_MS + index * 1000
    filled = rng.choice([0, 0, 0, rng.randint(0, abs(quantity))])
    leg = {
        "instrument": symbol,
        "positionEffect": rng.choice(["OPENING", "CLOSING"]),
        "price": limit,
        "legRatio": 1,
        "quantity": quantity,
        "filledQuantity": filled,
        "remainingQuantity": abs(quantity) - filled,
    }
    order = {
        "account": account,
        "orderId": order_id,
        "orderCode": f"O-{order_id}",
        "version": 1,
        "clientOrderId": f"gwt-uid-{order_id}-demo",
        "actionCode": "NEW",
        "legCount": 1,
        "type": order_type,
        "status": "WORKING",
        "finalStatus": False,
        "timeInForce": rng.choice(TIME_IN_FORCE),
        "orderChainId": order_id,
        "instruments": {symbol: {"id": 10000 + index}},
        "legs": [leg],
        "quantity": quantity,
        "filledQuantity": filled,
        "remainingQuantity": abs(quantity) - filled,
        "createdTime": created,
        "modifiedTime": created,
    }
    if order_type != "MARKET":
        order["limitPrice"] = limit
    if order_type.startswith("STOP"):
        order["stopPrice"] = round(limit * 1.01, 2)
    return order


def tws_position(rng, account, index):
    exchange, trading_class = EXCHANGES[index % len(EXCHANGES)]
    return {
        "account": account,
        "con_id": 1000000 + index,
        "symbol": symbol_of(index),
        "exchange": exchange,
        "trading_class": trading_class,
        "position": rng.choice([-1, 1]) * rng.randint(1, 5000),
        "average_cost": price(rng),
    }


def tws_order(rng, account, index, first_id):
    exchange, trading_class = EXCHANGES[index % len(EXCHANGES)]
    contract = rng.randrange(0, 4 * (index + 1))
    _, order_type = rng.choice(ORDER_TYPES)
    order = {
        "order_id": first_id + index,
        "account": account,
        "con_id": 1000000 + contract,
        "symbol": symbol_of(contract),
        "exchange": "SMART" if index % 3 else exchange,
        "trading_class": trading_class,
        "action": rng.choice(["BUY", "SELL"]),
        "quantity": rng.randint(1, 1000),
        "order_type": order_type,
        "tif": rng.choice(["DAY", "GTC"]),
        "status": rng.choice(["Submitted", "Submitted", "PreSubmitted"]),
        "perm_id": 1857253401 + index,
    }
    if order_type in ("LMT", "STP LMT"):
        order["limit_price"] = price(rng)
    if order_type in ("STP", "STP LMT"):
        order["aux_price"] = price(rng)
    return order


def grow(document, positions, orders, seed=12):
    """Puts the generated positions and orders into both sides of document."""
    rng = random.Random(seed)
    dxtrade = document["dxtrade"]
    account = next(a for a in dxtrade["accounts"] if "positions" in a)
    account["positions"] = [dxtrade_position(rng, account["id"], i) for i in range(positions)]
    account["orders"] = [dxtrade_order(rng, account["id"], i) for i in range(orders)]

    tws = document["tws"]
    code = tws["accounts"][0]
    tws["positions"] = [tws_position(rng, code, i) for i in range(positions)]
    first_id = max(tws.get("next_valid_id", 1), 1000)
    tws["open_orders"] = [tws_order(rng, code, i, first_id) for i in range(orders)]
    tws["next_valid_id"] = first_id + orders


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--positions", type=int, default=0)
    parser.add_argument("--orders", type=int, default=0)
    parser.add_argument("--seed", type=int, default=12)
    options = parser.parse_args()
    document = json.load(sys.stdin)
    grow(document, options.positions, options.orders, options.seed)
    json.dump(document, sys.stdout, separators=(",", ":"))
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
