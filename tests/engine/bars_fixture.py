#!/usr/bin/env python3
"""Writes BarsFixtureData.inc: the tick fixture of tick_fixture.py carried through the
constant-volume bars, weighted moving averages, bands, Bollinger band, swings and
Heikin-Ashi candles, for a line chart (the stored tick rows) and for a bar chart (24
stored bars, then the fixture's trades).

The expected values are worked out here from the rules of those families, with integer
milliseconds for every time, without looking at the engine's code.

Run: python3 tests/engine/bars_fixture.py > tests/engine/BarsFixtureData.inc
"""

import math

from tick_fixture import (BAR_SIZE, BLOCK_TRADE, DAY_MS, YESTERDAY, Intake, Lcg, day_serial, fmt, make_rows,
                          to_serial)

# The fixture instrument's other parameters (TickFixtureSymbol in TickFixture.h).
OVERSHOOTING = 1.5
DECAY_MM = 0.1
BARRE_MM = 20
ACC_LOOK_BACK = 10  # CVBARS_A
BOLLINGER_PERIOD = 20

CL_RED, CL_LIME, CL_YELLOW, CL_WHITE, CL_BTNFACE = 255, 65280, 0xFFFF, 0xFFFFFF, 0xFF00000F


def weighted_mm(closes, last):
    """Average of closes[last] back to closes[0] with weights 1, (1 - d), (1 - d)^2 ..."""
    w, sw, s, count = 1.0, 0.0, 0.0, 0
    for i in range(last, -1, -1):
        s += w * closes[i]
        sw += w
        w *= 1 - DECAY_MM
        count += 1
        if count == BARRE_MM:
            break
    return s / sw


class Bands:
    def __init__(self):
        self.in_os = False
        self.colour = 0
        self.resets = 0

    def check(self, p, m, up, down):
        if p > m:
            self.colour = CL_LIME
            if p > up:
                self.in_os, self.colour = True, CL_YELLOW
                return
        elif p == m:
            self.colour = CL_BTNFACE
        else:
            self.colour = CL_RED
            if p < down:
                self.in_os, self.colour = True, CL_YELLOW
                return
        self.in_os = False
        self.resets += 1


def heikin_ashi(b, i, open_bar):
    ho = b["o"][i] if i <= 1 else (b["hao"][i - 1] + b["hac"][i - 1]) / 2
    hc = b["c"][i] if open_bar else (b["o"][i] + b["h"][i] + b["l"][i] + b["c"][i]) / 4
    b["hao"][i], b["hac"][i] = ho, hc
    b["hah"][i] = max(b["h"][i], ho, hc)
    b["hal"][i] = min(ho, hc, b["l"][i])


def grow(b, n):
    for a in b.values():
        while len(a) < n:
            a.append(0.0)


# ------------------------------------------------------------------ line chart


def line_chart(rows):
    intake = Intake()
    pts = []  # per point: price, cum, mm, up, down, tab, mmtoday, colour, inos
    bars = {k: [] for k in ("o", "h", "l", "c", "t", "hao", "hah", "hal", "hac", "buy", "sell", "delta", "cum", "tot")}
    close_mm, close_mm_today = [], []
    tbc = 0
    new_bar_count = 0
    bar_closed = False
    bands = Bands()

    for (t_ms, t, price, cum, tick, side) in intake.trades(rows, pts):
        today_first, base, drop, skip = intake.today_first, intake.base, intake.drop, intake.skip
        k = len(pts)
        p = {"price": price, "cum": cum, "mm": 0.0, "up": 0.0, "down": 0.0, "tab": 0.0, "mmtoday": 0.0}
        pts.append(p)

        def add_side(i, v):
            if side != 2:  # a trade of unknown side is neither a buy nor a sell
                (bars["buy"] if side == 1 else bars["sell"])[i] += v
            bars["delta"][i] = bars["buy"][i] - bars["sell"][i]
            bars["tot"][i] += v
            bars["cum"][i] = bars["delta"][i] if i == 0 else bars["cum"][i - 1] + bars["delta"][i]

        def open_bar(i):
            for a in ("o", "h", "l", "c"):
                bars[a][i] = price
            bars["t"][i] = t

        def extend(i):
            bars["c"][i] = price
            bars["h"][i] = max(bars["o"][i], bars["h"][i], price)
            bars["l"][i] = min(bars["o"][i], bars["l"][i], price)

        def calcola_mm():
            if tbc <= 1:
                return
            last = tbc - 2
            del close_mm[tbc - 1:]
            while len(close_mm) < tbc - 1:
                close_mm.append(0.0)
            mm = weighted_mm(bars["c"], last)
            close_mm[last] = mm
            p["mm"], p["up"], p["down"] = mm, mm + OVERSHOOTING, mm - OVERSHOOTING
            bands.check(price, mm, p["up"], p["down"])
            while len(close_mm_today) < tbc - 1:
                close_mm_today.append(0.0)
            mmt = mm if today_first >= 0 else 0.0
            close_mm_today[last] = mmt
            p["mmtoday"] = mmt

        if tbc == 0:
            tbc = 1
            grow(bars, tbc)
            open_bar(0)
            new_bar_count = 1
            heikin_ashi(bars, 0, True)
            p["mm"] = price
            p["up"], p["down"] = price + OVERSHOOTING, price - OVERSHOOTING
            add_side(0, 1.0)
            p["tab"] = bars["delta"][0]
        else:
            bar_closed = False
            m = tbc - 1
            boundary = tbc * BAR_SIZE + base + skip - drop
            if boundary >= cum:
                extend(m)
                bars["t"][m] = t
                heikin_ashi(bars, m, True)
                add_side(m, float(tick))
                p["tab"] = bars["cum"][m]
                p["mm"] = pts[k - 1]["mm"]
                p["up"], p["down"] = p["mm"] + OVERSHOOTING, p["mm"] - OVERSHOOTING
                bands.check(price, p["mm"], p["up"], p["down"])
                calcola_mm()
            else:
                bar_closed = True
                d = boundary - pts[k - 1]["cum"]
                n = -(-(tick - d) // BAR_SIZE)
                if d != 0:
                    extend(m)
                    add_side(m, float(d))
                heikin_ashi(bars, m, False)
                for i in range(1, n + 1):
                    e = tbc
                    tbc += 1
                    grow(bars, tbc)
                    open_bar(e)
                    heikin_ashi(bars, e, i == n)
                    add_side(e, float(BAR_SIZE if i < n else tick - d - (n - 1) * BAR_SIZE))
                    if i == n:
                        p["tab"] = bars["cum"][e]
                    calcola_mm()
                new_bar_count = n
        p["colour"] = CL_LIME if price > p["mm"] else (CL_WHITE if price == p["mm"] else CL_RED)
        p["inos"] = bands.in_os
    state = {"tbc": tbc, "nbc": new_bar_count, "closed": bar_closed, "inos": bands.in_os,
             "colour": bands.colour, "resets": bands.resets}
    return pts, bars, close_mm, close_mm_today, state


# ------------------------------------------------------------------ bar chart


def stored_bars():
    """24 stored bars of the day before yesterday, a random walk with some long gaps."""
    g = Lcg(777)
    out = []
    t = (day_serial(YESTERDAY) - 1) * DAY_MS + 10 * 3600 * 1000
    c = 4490.0
    vsi = 0.0
    for i in range(24):
        t += 1000 * (5 + g.below(120)) if i % 7 else 0  # every 7th bar shares its time
        o = c
        c = o + (g.below(9) - 4) * 0.25
        h = max(o, c) + g.below(4) * 0.25
        lo = min(o, c) - g.below(4) * 0.25
        vsi += (g.below(21) - 10) * 10.0
        out.append((t, o, h, lo, c, vsi))
    return out


class BarChart:
    def __init__(self):
        self.b = {k: [] for k in ("o", "h", "l", "c", "t", "tms", "hao", "hah", "hal", "hac", "vol", "cumvol",
                                   "vsi", "acc", "r1", "s1", "r2", "s2", "r3", "s3")}
        self.close_mm, self.up, self.down = [], [], []
        self.bm, self.bu, self.bd, self.vola = [], [], [], []
        self.count = 0
        self.tbc = 0
        self.trades = 0
        self.last_cum = self.prev_cum = 0
        self.drop = self.skip = 0
        self.base = 0
        self.vsi_up = self.vsi_down = 0.0
        self.last_price = 0.0
        self.last_ms = 0
        self.bands = Bands()
        self.dir1 = self.dir2 = self.dir3 = False
        self.idx1 = self.idx2 = self.idx3 = -1
        self.highs = self.lows = 0
        self.new_bar_count = 0
        self.bar_closed = False

    def size(self):
        for a in self.b.values():
            while len(a) < self.count:
                a.append(0.0)

    def mm_bar(self):
        j = self.count - 1
        for a in (self.close_mm, self.up, self.down):
            while len(a) < self.count:
                a.append(0.0)
        self.close_mm[j] = self.b["c"][j] if self.count < 2 else weighted_mm(self.b["c"], self.count - 2)
        self.up[j] = self.close_mm[j] + OVERSHOOTING
        self.down[j] = self.close_mm[j] - OVERSHOOTING
        self.check()

    def check(self):
        if self.count < 2:
            return
        j = self.count - 1
        self.bands.check(self.b["c"][j], self.close_mm[j], self.up[j], self.down[j])

    def bollinger(self):
        j = self.count - 1
        for a in (self.bm, self.bu, self.bd, self.vola):
            while len(a) < self.count:
                a.append(0.0)
        c = self.b["c"]
        if self.count >= BOLLINGER_PERIOD:
            win = c[j - BOLLINGER_PERIOD + 1:j + 1]
            m = sum(win) / BOLLINGER_PERIOD
            s = math.sqrt(sum((x - m) ** 2 for x in win) / BOLLINGER_PERIOD)
            self.bm[j], self.bu[j], self.bd[j] = m, m + 2 * s, m - 2 * s
        else:
            self.bm[j] = self.bu[j] = self.bd[j] = c[j]
        self.vola[j] = (self.bu[j] - self.bd[j]) / self.bm[j] * 100

    # swings -------------------------------------------------------------
    def swing1(self):
        if self.count <= 3:
            return
        H, L = self.b["h"], self.b["l"]
        i = self.count - 3

        def high1():
            if not (H[i - 1] < H[i] and H[i] >= H[i + 1]):
                return False
            return L[i + 1] < L[i] or (L[i + 1] >= L[i] and L[i + 2] < L[i + 1] and
                                       (H[i + 2] <= H[i + 1] or H[i + 2] < H[i]))

        def low1():
            if not (L[i - 1] > L[i] and L[i] <= L[i + 1]):
                return False
            return (H[i + 1] > H[i] or (L[i] < L[i + 1] and H[i] > H[i - 1] and H[i] > H[i + 1]) or
                    (H[i + 1] <= H[i] and H[i + 2] > H[i + 1] and (L[i + 2] >= L[i + 1] or L[i + 2] > L[i])))

        def mark_high():
            self.b["r1"][i] = H[i]
            self.dir1, self.idx1 = True, i
            self.highs += 1

        def mark_low():
            self.b["s1"][i] = L[i]
            self.dir1, self.idx1 = False, i
            self.lows += 1

        if self.dir1:
            if self.idx1 >= 0 and high1() and H[i] > self.b["r1"][self.idx1]:
                self.b["r1"][self.idx1] = 0.0
                mark_high()
            elif low1():
                mark_low()
        else:
            if self.idx1 >= 0 and low1() and L[i] < self.b["s1"][self.idx1]:
                self.b["s1"][self.idx1] = 0.0
                mark_low()
            elif high1():
                mark_high()

    def swing2(self):
        H, L = self.b["h"], self.b["l"]
        if self.count > 3:
            i = self.count - 3
            high2 = (H[i] >= H[i - 1] and H[i] > H[i + 1]) or (H[i] > H[i - 1] and H[i] >= H[i + 1])
            low2 = L[i] <= L[i - 1] and L[i] <= L[i + 1] and not (L[i] == L[i - 1] == L[i + 1])
            if self.dir2:
                if low2:
                    if self.idx2 >= 0 and high2 and H[i] > self.b["r2"][self.idx2]:
                        self.b["r2"][self.idx2] = 0.0
                        self.b["r2"][i] = H[i]
                        self.dir2, self.idx2 = True, i
                    else:
                        self.b["s2"][i] = L[i]
                        self.dir2, self.idx2 = False, i
            elif high2:
                if self.idx2 >= 0 and low2 and L[i] < self.b["s2"][self.idx2]:
                    self.b["s2"][self.idx2] = 0.0
                    self.b["s2"][i] = L[i]
                    self.dir2, self.idx2 = False, i
                else:
                    self.b["r2"][i] = H[i]
                    self.dir2, self.idx2 = True, i
        if self.highs < 4:
            return
        j = self.count - 1

        def find(marks, turn):
            held = []  # (value, bar), newest first
            for k in range(j, -1, -1):
                if marks[k] != 0:
                    held.append((marks[k], k))
                    if len(held) == 4:
                        a, b, c, d = (x[0] for x in held)
                        if turn(a, b, c, d):
                            return held[2][1]
                        held.pop(0)
                if len(held) >= 3 and held[2][1] < self.idx3:
                    return -1
            return -1

        if not self.dir3:
            at = find(self.b["r1"], lambda a, b, c, d: c >= d and c > b and c > a)
            if at >= 0:
                self.b["r3"][at] = self.b["r1"][at]
                self.dir3, self.idx3 = True, at
        else:
            at = find(self.b["s1"], lambda a, b, c, d: c <= d and c < b and c < a)
            if at >= 0:
                self.b["s3"][at] = self.b["s1"][at]
                self.dir3, self.idx3 = False, at

    # intake -------------------------------------------------------------
    def add_bar_row(self, t_ms, o, h, lo, c, vsi):
        self.count += 1
        self.size()
        j = self.count - 1
        b = self.b
        b["o"][j], b["h"][j], b["l"][j], b["c"][j] = o, h, lo, c
        b["t"][j], b["tms"][j] = to_serial(t_ms), t_ms
        heikin_ashi(b, j, False)
        b["vol"][j] = float(BAR_SIZE)
        b["vsi"][j] = vsi
        self.vsi_up = self.vsi_down = 0.0
        s = abs(b["tms"][j] - b["tms"][j - ACC_LOOK_BACK + 1]) // 1000 if j >= ACC_LOOK_BACK else 0
        b["acc"][j] = 0.67 ** (100 * (1 / s if s else 0.0))
        b["cumvol"][j] = float(BAR_SIZE) if j == 0 else b["cumvol"][j - 1] + BAR_SIZE
        self.mm_bar()
        self.bollinger()
        self.swing1()
        self.swing2()

    def vsi_step(self, j, v):
        b = self.b
        if self.last_price > b["h"][j - 1]:
            self.vsi_up += v
        elif self.last_price < b["l"][j - 1]:
            self.vsi_down += v
        if self.vsi_up > self.vsi_down:
            b["vsi"][j] = b["vsi"][j - 1] + self.vsi_up
        elif self.vsi_down > self.vsi_up:
            b["vsi"][j] = b["vsi"][j - 1] - self.vsi_down
        else:
            b["vsi"][j] = b["vsi"][j - 1]

    def add_bar_tick(self, t_ms, price, cum, inband):
        first = self.trades <= 0
        if first:
            self.last_cum = cum
        else:
            self.prev_cum = self.last_cum
            self.bar_closed = False
            d = cum - self.last_cum
            self.last_cum = cum
            if d < 0:
                self.drop += -d
                return
            if not (d < BLOCK_TRADE or inband):
                self.skip += d
                return
        self.trades += 1
        self.last_price, self.last_ms = price, t_ms
        if first:
            self.base = self.last_cum // BAR_SIZE * BAR_SIZE
            tick = self.last_cum - self.base
        else:
            tick = self.last_cum - self.prev_cum
        self.new_bar(tick)

    def open_bar(self, i):
        b = self.b
        for a in ("o", "h", "l", "c"):
            b[a][i] = self.last_price
        b["t"][i], b["tms"][i] = to_serial(self.last_ms), self.last_ms

    def extend(self, i):
        b, p = self.b, self.last_price
        b["c"][i] = p
        b["h"][i] = max(b["o"][i], b["h"][i], p)
        b["l"][i] = min(b["o"][i], b["l"][i], p)

    def new_bar(self, tick):
        b = self.b
        if self.tbc == 0:
            self.bar_closed = True
            self.tbc = 1
            a = self.count
            self.count += 1
            self.size()
            self.open_bar(a)
            heikin_ashi(b, a, True)
            b["vol"][a] = float(tick)
            b["vsi"][a] = b["vsi"][a - 1] if a > 0 else 0.0
            self.vsi_up = self.vsi_down = 0.0
            b["cumvol"][a] = float(tick) + (b["cumvol"][a - 1] if a > 0 else 0.0)
            self.new_bar_count = 1
            self.mm_bar()
            self.bollinger()
            return
        self.bar_closed = False
        j = self.count - 1
        boundary = self.tbc * BAR_SIZE + self.base + self.skip - self.drop
        if boundary >= self.last_cum:
            self.extend(j)
            b["t"][j], b["tms"][j] = to_serial(self.last_ms), self.last_ms
            heikin_ashi(b, j, True)
            b["vol"][j] += tick
            b["cumvol"][j] += tick
            if self.count > 1:
                self.vsi_step(j, float(tick))
            self.bollinger()
            self.check()
            self.swing1()
            self.swing2()
            return
        self.bar_closed = True
        d = boundary - self.prev_cum
        n = -(-(tick - d) // BAR_SIZE)
        if d != 0:
            self.extend(j)
            b["vol"][j] += d
            b["cumvol"][j] += d
            if self.count > 1:
                self.vsi_step(j, float(d))
            self.swing1()
            self.swing2()
        heikin_ashi(b, j, False)
        for i in range(1, n + 1):
            c = self.count
            self.tbc += 1
            self.count += 1
            self.size()
            self.open_bar(c)
            heikin_ashi(b, c, i == n)
            b["vol"][c] = float(BAR_SIZE if i < n else tick - d - (n - 1) * BAR_SIZE)
            b["cumvol"][c] = b["cumvol"][c - 1] + b["vol"][c]
            b["vsi"][c] = b["vsi"][c - 1]
            self.vsi_up = self.vsi_down = 0.0
            s = abs(b["tms"][c] - b["tms"][c - ACC_LOOK_BACK]) // 1000 if c >= ACC_LOOK_BACK else 0
            b["acc"][c] = 0.67 ** (100 * (1 / s if s else 0.0))
            self.vsi_step(c, float(math.trunc(b["vol"][c])))
            self.mm_bar()
            self.bollinger()
            self.swing1()
            self.swing2()
        self.new_bar_count = n


def main():
    rows = make_rows()
    pts, bars, close_mm, close_mm_today, st = line_chart(rows)
    out = []
    w = out.append
    w("// Generated by bars_fixture.py from the rules of the bar families; do not edit.")
    w("inline const ExpectedLinePoint kExpLinePoints[] = {")
    for p in pts:
        w("  {" + ", ".join([fmt(p["mm"]), fmt(p["up"]), fmt(p["down"]), fmt(p["tab"]), fmt(p["mmtoday"]),
                             str(p["colour"]), "true" if p["inos"] else "false"]) + "},")
    w("};")
    w("inline const ExpectedLineBar kExpLineBars[] = {")
    for i in range(st["tbc"]):
        vals = [bars[a][i] for a in ("o", "h", "l", "c", "t", "hao", "hah", "hal", "hac", "buy", "sell", "delta",
                                     "cum", "tot")]
        mm = close_mm[i] if i < len(close_mm) else 0.0
        mmt = close_mm_today[i] if i < len(close_mm_today) else 0.0
        w("  {" + ", ".join(fmt(v) for v in vals + [mm, mmt]) + "},")
    w("};")
    w(f"inline constexpr ExpectedLineState kExpLineState = {{{st['tbc']}, {st['nbc']}, "
      f"{'true' if st['closed'] else 'false'}, {'true' if st['inos'] else 'false'}, {st['colour']}u, "
      f"{len(close_mm)}, {len(close_mm_today)}}};")

    chart = BarChart()
    stored = stored_bars()
    w("inline const StoredBar kStoredBars[] = {")
    for (t_ms, o, h, lo, c, vsi) in stored:
        w("  {" + ", ".join(fmt(x) for x in (to_serial(t_ms), o, h, lo, c, vsi)) + "},")
        chart.add_bar_row(t_ms, o, h, lo, c, vsi)
    w("};")
    for (t_ms, tipo, price, cum, inband) in rows:
        if tipo >= 2:
            chart.add_bar_tick(t_ms, price, cum, inband)
    b = chart.b
    w("inline const ExpectedChartBar kExpChartBars[] = {")
    for i in range(chart.count):
        vals = [b[a][i] for a in ("o", "h", "l", "c", "t", "hao", "hah", "hal", "hac", "vol", "cumvol", "vsi", "acc",
                                  "r1", "s1", "r2", "s2", "r3", "s3")]
        vals += [chart.close_mm[i], chart.up[i], chart.down[i], chart.bm[i], chart.bu[i], chart.bd[i], chart.vola[i]]
        w("  {" + ", ".join(fmt(v) for v in vals) + "},")
    w("};")
    w(f"inline constexpr ExpectedChartState kExpChartState = {{{chart.count}, {chart.tbc}, {chart.trades}, "
      f"{chart.new_bar_count}, {'true' if chart.bar_closed else 'false'}, {chart.drop}, {chart.skip}, {chart.base}, "
      f"{'true' if chart.bands.in_os else 'false'}, {chart.bands.colour}u, "
      f"{'true' if chart.dir1 else 'false'}, {'true' if chart.dir2 else 'false'}, "
      f"{'true' if chart.dir3 else 'false'}, {chart.idx1}, {chart.idx2}, {chart.idx3}, {chart.highs}, {chart.lows}}};")
    print("\n".join(out))


if __name__ == "__main__":
    main()
