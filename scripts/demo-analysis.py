#!/usr/bin/env python3
"""Generates the demo analysis server's files (lists, profiles, last prices, pictures)
into a folder and serves it on 127.0.0.1. Usage: demo-analysis.py FOLDER PORT"""
import http.server
import math
import os
import random
import sys
import time

PRODUCTS = [("FDAX", 1, 15000.0, 5.0), ("FESX", 2, 4200.0, 2.0), ("FIB", 3, 28000.0, 25.0)]
KINDS = [("acc9", "Acc Cumulate 9 prodotti"), ("acc9w", "Acc Cumulate settimanale")]


def write(root, rel, text, binary=False):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(text if binary else text.replace("\n", "\r\n").encode())
    os.replace(tmp, path)


def gif(w, h, seed):
    """A GIF of coloured cells: 8-bit codes with a clear code often enough that the code
    width never grows."""
    rnd = random.Random(seed)
    out = bytearray(b"GIF89a" + w.to_bytes(2, "little") + h.to_bytes(2, "little") + bytes([0xF6, 0, 0]))
    for i in range(128):  # a heat scale: blue, green, yellow, red
        t = i / 127
        out += bytes([int(255 * min(1, 2 * t)), int(255 * (1 - abs(2 * t - 1))), int(255 * max(0, 1 - 2 * t))])
    out += b"," + (0).to_bytes(2, "little") * 2 + w.to_bytes(2, "little") + h.to_bytes(2, "little") + b"\x00\x07"
    cells = [[rnd.randrange(128) for _ in range(w // 20 + 1)] for _ in range(h // 20 + 1)]
    codes = bytearray([128])
    since = 0
    for y in range(h):
        for x in range(w):
            if since == 100:
                codes.append(128)
                since = 0
            codes.append(cells[y // 20][x // 20])
            since += 1
    codes.append(129)
    for at in range(0, len(codes), 255):
        chunk = codes[at:at + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out + b"\x00;")


def profile(name, centre, step, levels, stamp, rnd):
    lines = []
    for i in range(levels):
        price = centre + (i - levels // 2) * step
        value = int(1000 * math.exp(-((i - levels / 2) / (levels / 5)) ** 2) * (0.6 + 0.8 * rnd.random()))
        flag = "L" if i % 5 == 0 else ""
        mark = "|Pivot" if i == levels // 2 else ""
        lines.append(f"{price:g}|{i}|{value}|{flag}{mark}")
    return "\n".join(lines + [stamp, f"Profilo {name}"]) + "\n"


def sessions(centre, step, rnd):
    """Ten session profiles: per weekday an OP1 line, its price lines, OP2, CL1 and CL2
    lines; two trailing lines the client skips."""
    lines = []
    day = int(time.time() // 86400) + 25569  # today as a date-time serial number
    days = []
    while len(days) < 10:
        day -= 1
        if (day - 2) % 7 < 5:  # Monday .. Friday
            days.append(day)
    for d in reversed(days):
        base = centre + rnd.randrange(-20, 21) * step
        lines.append(f"o|{d}.375||0|{base:g}")
        for i in range(30):
            price = base + (i - 15) * step
            volume = int(800 * math.exp(-((i - 15) / 6) ** 2) * (0.5 + rnd.random())) + 1
            lines.append(f"p|{d + 0.375 + i / 100:.5f}|{price:g}|{volume}")
        lines.append(f"o|{d}.376||0|0|{base + step:g}")
        lines.append(f"o|{d}.72||0|0|0|{base + 2 * step:g}")
        lines.append(f"o|{d}.73||0|0|0|0|{base + 3 * step:g}")
    return "\n".join(lines + [time.strftime("%d/%m/%Y %H:%M"), "Volume Profile 10 sessioni"]) + "\n"


def server_price(name, price):
    # The server writes the prices the client scales back ("ES" x100, "DAX" whole).
    return price / 100 if "ES" in name and "ESTX" not in name else price


def generate(root):
    rnd = random.Random(int(time.time()) // 120)
    stamp = time.strftime("%d/%m/%Y %H:%M")
    acc = "ita/AccCum/"
    write(root, acc + "PathAccelerazioniTickTick.txt", "\n")
    write(root, acc + "NomiGraficiAccCumulate9Prodotti.txt", "".join(f"{s}|{t}\n" for s, t in KINDS))
    write(root, acc + "NomiGraficiAccCumulate1prodotto.txt",
          "Acc|Vol\n" + "".join(f"{n}|{i}\n" for n, i, _, _ in PRODUCTS))
    write(root, acc + "Nomi_future_acc_tickbytick.txt", "Futures\n" + "".join(f"{n},{i}\n" for n, i, _, _ in PRODUCTS))
    for name in ("Acc30Tendenziale_intervalli.txt", "Acc30analisiRealtime_intervalli.txt"):
        write(root, acc + name, "300\n09.00.00|17.30.00\n")
    last = []
    for name, pid, centre, step in PRODUCTS:
        for stem, _ in KINDS:
            write(root, acc + f"{pid}_{stem}.txt", profile(name, centre, step, 40, stamp, rnd))
        write(root, acc + f"{pid}_barreA.txt", profile("barreA", centre, step, 60, stamp, rnd))
        write(root, acc + f"barreA_lite/{name}_isto.txt", sessions(centre, step, rnd))
        price = centre + rnd.randrange(-8, 9) * step
        last.append(f"{name}|0|{server_price(name, price):g}")
    write(root, acc + "LastServerUpdate.txt", "\n".join(last) + "\n")
    for i, name in enumerate(["heatmap", "heatmapweekly", "heatmap1minuto", "heatmapintraday", "heatmapclassifiche"]):
        write(root, acc + name + ".gif", gif(600, 260, i + rnd.randrange(1000)), binary=True)
    write(root, "ita/tuvpabrim&/Acc30PercentiliStorici.gif", gif(500, 220, 99), binary=True)
    write(root, "Analisi1minuto/settings/Analisi1minuto.ini",
          "==FUTURES==\n" + "".join(f"{n}\n" for n, _, _, _ in PRODUCTS))


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    last = 0.0

    def do_GET(self):
        # Fresh stamps and last prices, at most every ten seconds.
        if time.time() - Handler.last > 10:
            Handler.last = time.time()
            generate(self.directory)
        super().do_GET()


def main():
    root, port = sys.argv[1], int(sys.argv[2])
    os.makedirs(root, exist_ok=True)
    generate(root)
    handler = lambda *a, **k: Handler(*a, directory=root, **k)  # noqa: E731
    http.server.ThreadingHTTPServer(("127.0.0.1", port), handler).serve_forever()


if __name__ == "__main__":
    main()
