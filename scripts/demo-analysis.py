#!/usr/bin/env python3
"""Generates the demo analysis server's files (lists, profiles, radar and percentile readings, last prices,
pictures, bar-chart overlays and bar files, acceleration reports) into a folder and serves it on 127.0.0.1.
It also stands for the program that writes the trade and event marks of the bar charts ("TRADES.txt",
"EVENTI.txt", "EVENTI2.txt"): it serves them under marks/ and, given the client's download folder, writes
them there, where the charts read them. With the store's bars (lines code<TAB>time<TAB>close) the marks
stand on those bars; without, on the demo days at the demo's prices.
Usage: demo-analysis.py FOLDER PORT [--download FOLDER] [--bars FILE] [--once]"""
import bisect
import http.server
import math
import os
import random
import sys
import threading
import time

PRODUCTS = [("FDAX", 1, 15000.0, 5.0), ("FESX", 2, 4200.0, 2.0), ("FIB", 3, 28000.0, 25.0)]
# The rest of the first group of nine (ids 4 .. 9), products the server analyses beside
# the demo futures.
OTHERS = [("ES", 4, 5000.0, 0.25), ("NQ", 5, 18000.0, 1.0), ("YM", 6, 39000.0, 5.0), ("GC", 7, 2000.0, 0.5),
          ("CL", 8, 75.0, 0.05), ("GBL", 9, 130.0, 0.05)]
# The second group (ids 10 ..): the demo futures under their contract names (code and two
# characters), which the one-product and ten-session charts look up.
CONTRACTS = [(n + "Z6", 9 + i, c, s) for n, i, c, s in PRODUCTS]
KINDS = [("acc9", "Acc Cumulate 9 prodotti"), ("acc9w", "Acc Cumulate settimanale")]
ONE_PRODUCT_KINDS = ["Acc", "Vol", "Acc5gg"]
SIGNAL_TEXTS = ["Volumi anomali", "Filtro 1 minuto", "Accelerazione", "Pressione"]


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


# The server's marks, by their levels' distance from the pivot's (the middle level).
MARKS = {10: "R2", 5: "R1", 4: "VAH", 2: "POC", 0: "Pivot", -3: "VAL", -5: "S1", -10: "S2"}


def profile(name, centre, step, levels, stamp, rnd):
    lines = []
    for i in range(levels):
        price = centre + (i - levels // 2) * step
        value = int(1000 * math.exp(-((i - levels / 2) / (levels / 5)) ** 2) * (0.6 + 0.8 * rnd.random()))
        flag = "L" if i % 5 == 0 else ""
        mark = "|" + MARKS[i - levels // 2] if i - levels // 2 in MARKS else ""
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


def write_if_changed(root, rel, text):
    """Writes only a new content, so that the file's Last-Modified tells a change."""
    path = os.path.join(root, rel)
    try:
        with open(path, "rb") as f:
            if f.read() == text.replace("\n", "\r\n").encode():
                return
    except OSError:
        pass
    write(root, rel, text)


def signals(rnd, slot):
    """One-minute signals, newest first: one for each demo future at the slot's start,
    older ones after."""
    lines = []
    names = [n for n, _, _, _ in PRODUCTS] + ["ES", "NQ", "GBL", "GC", "EUR"]
    for i in range(30):
        at = time.localtime(slot - i if i < len(PRODUCTS) else slot - i * 53)
        stamp = time.strftime("%d/%m", at) + time.strftime("%H:%M:%S", at)
        kind = rnd.randrange(1, 9)
        text = rnd.choice(SIGNAL_TEXTS)
        name = PRODUCTS[i][0] if i < len(PRODUCTS) else rnd.choice(names)
        if i % 3 == 0:
            lines.append(f"{stamp}|{name}|{kind}|{text} |{rnd.choice(['Sale', 'Scende'])}| forza {rnd.randrange(1, 10)}")
        else:
            lines.append(f"{stamp}|{name}|{kind}|{text}")
    return "\n".join(lines) + "\n"


def statistics(name, rnd):
    lines = [f"Statistiche Acc30 {name}", time.strftime("Aggiornato %d/%m/%Y %H:%M"), ""]
    lines.append("Intervallo      Acc30   Media   Perc.")
    for h in range(9, 18):
        for m in (0, 30):
            lines.append(f"{h:02d}.{m:02d}-{h:02d}.{m + 29:02d}   {rnd.uniform(-3, 3):6.2f}  {rnd.uniform(-1, 1):6.2f}  {rnd.randrange(100):3d}%")
    return "\n".join(lines) + "\n"


def report(title, rnd):
    """A text report of the acceleration windows: a heading, its time and one line per
    product."""
    lines = [title, time.strftime("Aggiornato %d/%m/%Y %H:%M"), "",
             "Prodotto   Acc120   Acc10   Segnale"]
    for name, _, _, _ in PRODUCTS + OTHERS:
        a, b = rnd.uniform(-3, 3), rnd.uniform(-3, 3)
        signal = "Climax acquisto" if a > 2 else "Climax vendita" if a < -2 else "-"
        lines.append(f"{name:<10} {a:+6.2f}  {b:+6.2f}   {signal}")
    return "\n".join(lines) + "\n"


def weekdays(count):
    """The last `count` weekdays before today as date-time serial numbers, oldest first."""
    day = int(time.time() // 86400) + 25569
    days = []
    while len(days) < count:
        day -= 1
        if (day - 2) % 7 < 5:
            days.append(day)
    return list(reversed(days))


def overlay_files(name, centre, step, rnd, contract=False):
    """What the bar chart lays over its bars: four acceleration overlays (marks with a
    colour, a line type and a number), three broken lines, the 30-minute bar colours and
    the constant-volume bar files of the "Barre A/B + Livelli" charts. Marks and broken
    lines stand near the A bars' prices of their time, so that they show over the bars."""
    files = {}
    days = weekdays(5)
    closes = {}
    for folder, minutes in (("barreA_lite", 5), ("barreB_lite", 15)):
        lines = []
        price = centre
        times, prices = [], []
        for d in days:
            t = 8 * 60
            while t < 17 * 60 + 30:
                o = price
                price += rnd.randrange(-6, 7) * step
                hi = max(o, price) + rnd.randrange(0, 4) * step
                lo = min(o, price) - rnd.randrange(0, 4) * step
                # The server writes the decimal comma as often as the point.
                text = [f"{v:g}".replace(".", ",") if rnd.random() < 0.5 else f"{v:g}" for v in (o, hi, lo, price)]
                lines.append(f"b|{'|'.join(text)}|{d + t / 1440:.6f}|{rnd.randrange(-50, 51)}")
                times.append(d + t / 1440)
                prices.append(price)
                t += minutes
        closes[folder] = (times, prices)
        # A contract of the list (code + two letters) names its file code + ".txt"; a code
        # without one, code + "txt".
        files[f"{folder}/{name}.txt" if contract else f"{folder}/{name}txt"] = "\n".join(lines) + "\n"
    times, prices = closes["barreA_lite"]

    def near(t, spread):
        """A price about the A bars' close at time t."""
        i = max(0, bisect.bisect_right(times, t) - 1)
        return prices[i] + rnd.randrange(-spread, spread + 1) * step

    for n in range(1, 5):
        lines = []
        for d in days:
            for hour in range(9 + n % 2, 17, 2):
                t = d + (hour + rnd.random()) / 24
                price = near(t, 6)
                colour = rnd.randrange(1, 7)
                lines.append(f"{n}|{t:.6f}|{price:g}|{colour}|{rnd.randrange(0, 4)}|1|{rnd.randrange(1, 10)}|"
                             f"Acc{n} {price:g}")
        files[f"{name}_AccBarre{n}.txt"] = "\n".join(lines) + "\n"
    for suffix in ("", "2", "3"):
        lines = []
        for d in days:
            for hour in range(9, 18):
                t = d + (hour + 0.25) / 24
                lines.append(f"s|{t:.6f}|{near(t, 8):g}")
        files[f"{name}_AccBarre1_Spezzata{suffix}.txt"] = "\n".join(lines) + "\n"
    ranges = []
    for d in days:
        for start in (9.5, 11, 14.5):
            ranges.append(f"c|{d + (start + 0.5) / 24:.6f}|{d + start / 24:.6f}")
    files[f"{name}_Acc30barrecolorate.txt"] = "\n".join(ranges) + "\n"
    return files


def radar(rnd):
    """Five readings of the five dimensions (true range, volume, direction, swing,
    multiplier) on 0 .. 100, oldest first, and a trailing line the client skips."""
    lines = []
    minute = time.localtime()
    for k in range(5):
        values = "|".join(str(rnd.randrange(5, 96)) for _ in range(5))
        stamp = time.strftime("%H:%M", time.localtime(time.mktime(minute) - 60 * (4 - k)))
        lines.append(f"{k}|{stamp}|r|{values}")
    return "\n".join(lines + [time.strftime("%d/%m/%Y %H:%M")]) + "\n"


def percentiles(centre, step, rnd, count=300):
    """One line a minute up to now: date|time|price|4 years|2 years|80 sessions|
    20 sessions|30-minute acceleration, the percentiles on 0 .. 100; every so often
    "80 sessions" jumps, which the client's MIN/GAP study marks."""
    now = time.time() // 60 * 60
    price = centre
    levels = [rnd.randrange(30, 70) for _ in range(4)]
    acc = 20
    lines = []
    for i in range(count):
        stamp = time.localtime(now - 60 * (count - 1 - i))
        price = max(step, price + rnd.randrange(-3, 4) * step)
        levels = [min(100, max(0, v + rnd.randrange(-3, 4))) for v in levels]
        if i % 47 == 40:
            levels[2] = min(100, levels[2] + rnd.randrange(14, 25))
        acc = max(0, min(80, acc + rnd.randrange(-4, 5)))
        values = "|".join(str(v) for v in levels)
        lines.append(f"{time.strftime('%d/%m/%Y|%H:%M', stamp)}|{price:g}|{values}|{acc}")
    return "\n".join(lines) + "\n"


# The demo store's instruments: code, first price and tick (scripts/demo-data.awk).
STORE = [("FDAX", 15000.0, 0.5), ("FESX", 4200.0, 1.0), ("FIB", 28000.0, 5.0)]
MARK_FILES = ("TRADES.txt", "EVENTI.txt", "EVENTI2.txt")


def read_bars(path):
    """The store's bars as {code: [(time, close), ...]} in time order; unreadable lines skipped."""
    bars = {}
    if not path:
        return bars
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                parts = line.strip().split("\t")
                if len(parts) != 3:
                    continue
                try:
                    t, close = float(parts[1]), float(parts[2])
                except ValueError:
                    continue
                if math.isfinite(t) and math.isfinite(close) and close > 0:
                    bars.setdefault(parts[0], []).append((t, close))
    except OSError:
        return {}
    for code in bars:
        bars[code].sort()
    return bars


def demo_bars():
    """Without the store's bars: one every half hour of the demo days at the day's price."""
    bars = {}
    for code, start, tick in STORE:
        for n, d in enumerate(weekdays(5), 1):
            price = start + (n - 3) * 20 * tick
            bars[code] = bars.get(code, []) + [(d + (9 + h / 2) / 24, price) for h in range(17)]
    return bars


def mark_files(bars):
    """A few trades per instrument and day on bars of the day, bought and sold in turn, and
    a few events per day on the first instrument's bars (the event files name no
    instrument). A time in a file lands on the bar that closes after it: each mark's time
    lies halfway between its bar's close time and the one before."""
    trades, events, events2 = [], [], []
    first = min(bars) if bars else None
    for code in sorted(bars):
        series = bars[code]
        by_day = {}
        for j, (t, _) in enumerate(series):
            if j > 0:
                by_day.setdefault(int(t), []).append(j)
        for day in sorted(by_day)[-5:]:
            ids = by_day[day]

            def at(i):
                j = ids[i]
                return (series[j - 1][0] + series[j][0]) / 2, series[j][1]
            for k, i in enumerate(sorted({len(ids) * k // 5 for k in range(1, 5)}), 1):
                t, close = at(i)
                side = "B" if k % 2 else "S"
                trades.append((t, f"{code}|{t!r}|{close:g}|{side}|{'Acquisto' if side == 'B' else 'Vendita'}|{k}"))
            if code == first:
                for i, text in zip(sorted({len(ids) * k // 4 for k in range(1, 4)}),
                                   ["Apertura#mercati", "Dato macro", "Asta"]):
                    t = at(i)[0]
                    events.append((t, f"{t!r}|{text}"))
                t = at(len(ids) * 2 // 3)[0]
                events2.append((t, f"{t!r}|Notizia#{time.strftime('%d/%m', time.gmtime((day - 25569) * 86400))}"))
    # The files are read in time order.
    return {name: "".join(line + "\n" for _, line in sorted(lines))
            for name, lines in zip(MARK_FILES, (trades, events, events2))}


def write_marks(root, download, bars):
    for name, text in mark_files(bars).items():
        write_if_changed(root, "marks/" + name, text)
        if download:
            write_if_changed(download, name, text)


def server_price(name, price):
    # The server writes the prices the client scales back ("ES" x100, "EUR" x10000 ...).
    for text, factor in (("BTP", 100), ("DAX", 1), ("ESTX", 1), ("ES", 100), ("EUR", 10000), ("GBL", 100)):
        if text in name:
            return price / factor
    return price


def generate(root):
    rnd = random.Random(int(time.time()) // 120)
    stamp = time.strftime("%d/%m/%Y %H:%M")
    acc = "ita/AccCum/"
    write(root, acc + "PathAccelerazioniTickTick.txt", "\n")
    write(root, acc + "NomiGraficiAccCumulate9Prodotti.txt", "".join(f"{s}|{t}\n" for s, t in KINDS))
    everything = PRODUCTS + OTHERS + CONTRACTS
    write(root, acc + "NomiGraficiAccCumulate1prodotto.txt",
          "|".join(ONE_PRODUCT_KINDS) + "\n" + "".join(f"{n}|{i}\n" for n, i, _, _ in everything))
    write(root, acc + "Nomi_future_acc_tickbytick.txt", "Futures\n" + "".join(f"{n},{i}\n" for n, i, _, _ in PRODUCTS))
    for name in ("Acc30Tendenziale_intervalli.txt", "Acc30analisiRealtime_intervalli.txt"):
        write(root, acc + name, "300\n09.00.00|17.30.00\n")
    for name, pid, centre, step in PRODUCTS:
        for rel, text in overlay_files(name, centre, step, random.Random(pid)).items():
            write(root, acc + rel, text)
        for contract, cid, _, _ in CONTRACTS:
            if contract[:-2] == name:
                for rel, text in overlay_files(contract, centre, step, random.Random(cid), True).items():
                    write(root, acc + rel, text)
    last = []
    for name, pid, centre, step in everything:
        for stem, _ in KINDS:
            write(root, acc + f"{pid}_{stem}.txt", profile(name, centre, step, 40, stamp, rnd))
        # Near the marks, a level above the pivot at times; CL has run past its profile.
        price = centre + (24 if name == "CL" else rnd.choice([1, rnd.randrange(-8, 9)])) * step
        last.append(f"{name}|0|{server_price(name, price):g}")
    for name, pid, centre, step in PRODUCTS:
        write(root, acc + f"{pid}_barreA.txt", profile("barreA", centre, step, 60, stamp, rnd))
        write(root, acc + f"barreA_lite/{name}_isto.txt", sessions(centre, step, rnd))
        write(root, f"Analisi1minuto/{name}_radar.txt", radar(rnd))
        write(root, f"Analisi1minuto/{name}_acc30.txt", percentiles(centre, step, rnd))
        write(root, acc + f"{name}_acc30statistiche.txt", statistics(name, rnd))
    for name, pid, centre, step in CONTRACTS:
        write(root, acc + f"barreA_lite/{name}_isto.txt", sessions(centre, step, rnd))
        for kind in ONE_PRODUCT_KINDS:
            write(root, acc + f"{pid}_{kind}.txt", profile(kind, centre, step, 40, stamp, rnd))
    write(root, acc + "LastServerUpdate.txt", "\n".join(last) + "\n")
    for name, title in (("AccCumulateClimax.txt", "Climax delle accelerazioni 120 e 10 secondi"),
                        ("Acc30Tendenziale.txt", "Accelerazione Tendenziale 30 minuti"),
                        ("Acc30_analisi.txt", "Acc 30 confronto storico")):
        write(root, "ita/images/" + name, report(title, rnd))
    for i, name in enumerate(["heatmap", "heatmapweekly", "heatmap1minuto", "heatmapintraday", "heatmapclassifiche"]):
        write(root, acc + name + ".gif", gif(600, 260, i + rnd.randrange(1000)), binary=True)
    write(root, "ita/tuvpabrim&/Acc30PercentiliStorici.gif", gif(500, 220, 99), binary=True)
    # Tick-by-tick pictures of the last two weeks, made once.
    for back in range(1, 15):
        day = time.strftime("%Y%m%d", time.localtime(time.time() - back * 86400))
        for i, (name, _, _, _) in enumerate(PRODUCTS):
            if not os.path.exists(os.path.join(root, acc + f"{name}{day}.gif")):
                write(root, acc + f"{name}{day}.gif", gif(700, 300, hash(name + day) % 1000 + i), binary=True)
    write_signals(root)


def write_signals(root):
    """A new signal list every two minutes, its first signals fresh."""
    slot = int(time.time()) // 120 * 120
    write_if_changed(root, "Analisi1minuto/test_filtri_vol1minuto.txt", signals(random.Random(slot), slot))
    write(root, "Analisi1minuto/settings/Analisi1minuto.ini",
          "==FUTURES==\n" + "".join(f"{n}\n" for n, _, _, _ in PRODUCTS))


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    last = 0.0
    lock = threading.Lock()  # requests come on threads of their own; one writer at a time

    def refresh(self):
        # The signal list as of now; fresh stamps and last prices at most every ten seconds.
        with Handler.lock:
            write_signals(self.directory)
            if time.time() - Handler.last > 10:
                Handler.last = time.time()
                generate(self.directory)

    def do_GET(self):
        self.refresh()
        super().do_GET()

    def do_HEAD(self):
        self.refresh()
        super().do_HEAD()


def main():
    root, port = sys.argv[1], int(sys.argv[2])
    options = {"--download": None, "--bars": None}
    once = False
    args = sys.argv[3:]
    while args:
        arg = args.pop(0)
        if arg == "--once":
            once = True
        elif arg in options and args:
            options[arg] = args.pop(0)
        else:
            sys.exit(f"demo-analysis.py: unknown argument {arg}")
    os.makedirs(root, exist_ok=True)
    server = None
    if not once:
        # Bound before the files are made: the port is held from the start, so no program
        # started meanwhile takes it; requests wait in the backlog until it serves.
        handler = lambda *a, **k: Handler(*a, directory=root, **k)  # noqa: E731
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    generate(root)
    if options["--download"]:
        os.makedirs(options["--download"], exist_ok=True)
    write_marks(root, options["--download"], read_bars(options["--bars"]) or demo_bars())
    if once:
        return
    Handler.last = time.time()  # just written: the first requests need no new round
    server.serve_forever()


if __name__ == "__main__":
    main()
