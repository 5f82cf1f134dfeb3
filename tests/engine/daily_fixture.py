#!/usr/bin/env python3
"""Writes DailyFixtureData.inc: the daily and weekly bar charts over about 60 stored daily
rows across a year end followed by live trades of three days (the weekly chart's into the
bar of their ISO week); the two-session daily builder
over stored trades and over stored price-level rows; the daily comparison alignment as a
table of cases.

The expected values are worked out here from the rules of those families (the bar studies
through the models of bars_fixture.py), with integer milliseconds for every time, without
looking at the engine's code.

Run: python3 tests/engine/daily_fixture.py > tests/engine/DailyFixtureData.inc
"""

import math
from datetime import date, timedelta

import bars_fixture as bf
from bars_fixture import BarChart, heikin_ashi
from tick_fixture import DAY_MS, Lcg, day_serial, fmt, to_serial

# The daily instrument's parameters (DailyTestSymbol in DailyFixture.h).
BLOCK_TRADE = 500
OVERSHOOTING_B = 20.0
ACC_LOOK_BACK = 5  # CVBARS_DAILY and CVBARS_WEEKLY
bf.OVERSHOOTING = OVERSHOOTING_B  # the bands of the bar models are the daily ones

HOLIDAYS = {date(2026, 12, 24), date(2026, 12, 25), date(2026, 12, 31)}
FIRST_DAY = date(2026, 10, 26)
YESTERDAY = date(2027, 1, 20)
TODAY = date(2027, 1, 21)


def ms_of(d, h=0, m=0, s=0, ms=0):
    return day_serial(d) * DAY_MS + ((h * 60 + m) * 60 + s) * 1000 + ms


def cbool(x):
    return "true" if x else "false"


# ------------------------------------------------------------------ stored daily rows


def daily_rows(seed=2041):
    """Weekdays from FIRST_DAY to YESTERDAY without the holidays: (day_ms, o, h, l, c, o2, c2,
    h2, l2, volume, vwap). New Year's Day has no second session; a few days have no average."""
    g = Lcg(seed)
    out = []
    d = FIRST_DAY
    c = 4600.0
    while d <= YESTERDAY:
        if d.weekday() < 5 and d not in HOLIDAYS:
            o = c + (g.below(9) - 4) * 0.5
            c = o + (g.below(81) - 40) * 0.5
            h = max(o, c) + g.below(30) * 0.5
            lo = min(o, c) - g.below(30) * 0.5
            o2 = lo + g.below(int((h - lo) * 2) + 1) * 0.5
            c2 = c
            h2 = min(h, max(o2, c2) + g.below(10) * 0.5)
            l2 = max(lo, min(o2, c2) - g.below(10) * 0.5)
            vol = 20000 + g.below(30000)
            vwap = 0.0 if g.below(10) == 0 else (lo + h) / 2 + (g.below(5) - 2) * 0.25
            if d == date(2027, 1, 1):
                o2 = c2 = h2 = l2 = 0.0
            out.append((ms_of(d), o, h, lo, c, o2, c2, h2, l2, vol, vwap))
        d += timedelta(days=1)
    return out


def live_trades():
    """(t_ms, price, cum, inband): today after the history of yesterday, then tomorrow and the
    next Monday. Comments name the case each trade makes."""
    t = TODAY
    n = date(2027, 1, 22)
    mon = date(2027, 1, 25)
    return [
        (ms_of(t, 9, 0, 5), 4620.0, 12000, 0),    # first: today's bar with the whole day so far
        (ms_of(t, 9, 0, 9), 4621.5, 12010, 0),
        (ms_of(t, 9, 1, 0), 4618.0, 12025, 0),
        (ms_of(t, 9, 2, 0), 4610.0, 11000, 0),    # a fall: no trade
        (ms_of(t, 9, 3, 0), 4617.0, 11004, 0),
        (ms_of(t, 9, 4, 0), 4640.0, 11504, 0),    # a rise of exactly BlockTrade: refused
        (ms_of(t, 9, 5, 0), 4623.0, 12003, 0),    # BlockTrade - 1: taken
        (ms_of(t, 9, 6, 0), 4624.0, 12703, 1),    # BlockTrade and more inside a band: taken
        (ms_of(t, 10, 0, 0), 4700.0, 12710, 0),   # far above yesterday's high
        (ms_of(t, 11, 0, 0), 4500.0, 12730, 0),   # far below yesterday's low
        (ms_of(t, 17, 29, 59, 999), 4630.0, 12790, 0),
        (ms_of(n, 9, 0, 0), 4632.0, 30, 0),       # tomorrow: the source restarts, a fall
        (ms_of(n, 9, 0, 1), 4680.0, 35, 0),       # a new calendar day: a new bar
        (ms_of(n, 9, 30, 0), 4688.0, 60, 0),
        (ms_of(n, 10, 0, 0), 4675.5, 110, 0),
        (ms_of(n, 12, 0, 0), 4550.0, 140, 0),
        (ms_of(n, 12, 0, 0), 4678.0, 160, 0),
        (ms_of(mon, 9, 0, 0), 4690.0, 20, 0),     # Monday, a new week: a fall, then a new bar
        (ms_of(mon, 9, 0, 2), 4691.0, 26, 0),
        (ms_of(mon, 9, 5, 0), 4689.0, 40, 0),
    ]


# ------------------------------------------------------------------ daily and weekly chart


def iso_week(t_ms):
    """(ISO year, ISO week) of a time in milliseconds."""
    return tuple(date.fromordinal(date(1899, 12, 30).toordinal() + t_ms // DAY_MS).isocalendar()[:2])


class DailyChart(BarChart):
    def __init__(self, weekly=False):
        super().__init__()
        self.weekly = weekly  # live trades go into the bar of their ISO week
        for k in ("o2", "c2", "h2", "l2", "vwap"):
            self.b[k] = []
        self.after = []  # (BarCount, BarClosed, NewBarCount, InOverShooting, StateColour) per live trade
        self.tick = 0

    def acc_and_cum(self):
        b, j = self.b, self.count - 1
        s = abs(b["tms"][j] - b["tms"][j - ACC_LOOK_BACK + 1]) // 1000 if j >= ACC_LOOK_BACK else 0
        b["acc"][j] = 0.67 ** (100 * (1 / s if s else 0.0))
        b["cumvol"][j] = b["vol"][j] if j == 0 else b["cumvol"][j - 1] + b["vol"][j]
        self.mm_bar()
        self.bollinger()
        self.swing1()
        self.swing2()

    def fill(self, j, row):
        t_ms, o, h, lo, c, o2, c2, h2, l2, vol, vwap = row
        b = self.b
        b["o"][j], b["h"][j], b["l"][j], b["c"][j] = o, h, lo, c
        b["t"][j], b["tms"][j] = to_serial(t_ms), t_ms
        b["vol"][j] = float(vol)
        b["vsi"][j] = 0.0
        b["o2"][j], b["c2"][j], b["h2"][j], b["l2"][j] = o2, c2, h2, l2
        b["vwap"][j] = vwap

    def add_daily_row(self, row):
        self.count += 1
        self.size()
        j = self.count - 1
        self.fill(j, row)
        heikin_ashi(self.b, j, False)
        self.vsi_up = self.vsi_down = 0.0
        self.acc_and_cum()

    def add_weekly_row(self, row):
        t_ms, o, h, lo, c, o2, c2, h2, l2, vol, vwap = row
        b = self.b
        # The ISO year and week together: the same week number a year later is another week.
        if self.count == 0 or iso_week(b["tms"][self.count - 1]) != iso_week(t_ms):
            self.count += 1
            self.size()
            j = self.count - 1
            self.fill(j, row)
            heikin_ashi(b, j, True)
            if j > 0:
                heikin_ashi(b, j - 1, False)
            self.vsi_up = self.vsi_down = 0.0
        else:
            j = self.count - 1

            # A price of 0 is one the day did not have.
            def hi(a, x):
                return x if a == 0 else a if x == 0 else max(a, x)

            def lo_(a, x):
                return x if a == 0 else a if x == 0 else min(a, x)

            b["h"][j] = hi(b["h"][j], h)
            b["l"][j] = lo_(b["l"][j], lo)
            b["c"][j] = c
            b["t"][j], b["tms"][j] = to_serial(t_ms), t_ms
            heikin_ashi(b, j, True)
            b["vol"][j] += vol
            if c2 != 0:  # a day without a second session keeps the week's close
                b["c2"][j] = c2
            b["h2"][j] = hi(b["h2"][j], h2)
            b["l2"][j] = lo_(b["l2"][j], l2)
            b["vwap"][j] = c
        self.acc_and_cum()

    def add_live(self, t_ms, price, cum, inband):
        first = self.trades <= 0
        taken = True
        if first:
            self.last_cum = cum
        else:
            self.prev_cum = self.last_cum
            self.bar_closed = False
            if cum < self.last_cum:
                self.drop += self.last_cum - cum
                taken = False
            elif cum - self.last_cum >= BLOCK_TRADE and not inband:
                self.skip += cum - self.last_cum
                taken = False
            self.last_cum = cum
        if taken:
            self.take(t_ms, price, first)
        self.after.append((self.count, self.bar_closed, self.new_bar_count, self.bands.in_os, self.bands.colour))

    def open_live(self):
        b = self.b
        self.bar_closed = True
        i = self.count
        self.tbc += 1
        self.count += 1
        self.size()
        for k in ("o", "h", "l", "c", "o2", "h2", "l2", "c2"):
            b[k][i] = self.last_price
        heikin_ashi(b, i, True)
        b["t"][i], b["tms"][i] = to_serial(self.last_ms), self.last_ms
        b["vol"][i] = float(self.tick)
        b["vwap"][i] = self.last_price
        self.vsi_up = self.vsi_down = 0.0
        return i

    def take(self, t_ms, price, first):
        b = self.b
        self.trades += 1
        self.last_price, self.last_ms = price, t_ms
        self.tick = self.last_cum if first else self.last_cum - self.prev_cum
        if self.weekly:
            same = self.count > 0 and iso_week(t_ms) == iso_week(b["tms"][self.count - 1])
            later = self.count > 0 and iso_week(t_ms) > iso_week(b["tms"][self.count - 1])
            opens_first = self.count <= 0 or first
        else:
            same = False
            later = self.count > 0 and t_ms // DAY_MS > b["tms"][self.count - 1] // DAY_MS
            opens_first = self.count <= 0 or self.tbc <= 0
        if same:
            self.extend(t_ms, price)
        elif opens_first:
            i = self.open_live()
            b["vsi"][i] = b["vsi"][i - 1] if i > 0 else 0.0
            b["cumvol"][i] = b["cumvol"][i - 1] + self.tick if i > 0 else float(self.tick)
            self.new_bar_count = 1
            self.mm_bar()
            self.bollinger()
        elif later:
            i = self.open_live()
            heikin_ashi(b, i - 1, False)
            b["cumvol"][i] = b["cumvol"][i - 1] + b["vol"][i]
            b["vsi"][i] = b["vsi"][i - 1]
            self.vsi_step(i, float(math.trunc(b["vol"][i])))
            self.mm_bar()
            self.bollinger()
            self.swing1()
            self.swing2()
            self.new_bar_count = 1
        else:
            self.extend(t_ms, price)

    def extend(self, t_ms, price):
        """The newest bar takes the trade."""
        b = self.b
        j = self.count - 1
        self.bar_closed = False
        p = price
        b["c"][j] = b["c2"][j] = p
        b["h"][j] = max(b["h"][j], p)
        b["l"][j] = min(b["l"][j], p)
        b["h2"][j] = p if b["h2"][j] == 0 else max(b["h2"][j], p)  # 0: no second session stored
        b["l2"][j] = p if b["l2"][j] == 0 else min(b["l2"][j], p)
        heikin_ashi(b, j, True)
        b["t"][j], b["tms"][j] = to_serial(t_ms), t_ms
        b["vol"][j] += self.tick
        b["cumvol"][j] += self.tick
        b["vwap"][j] = p
        if self.count > 1:
            self.vsi_step(j, float(self.tick))
        self.bollinger()
        self.check()
        self.swing1()
        self.swing2()


def write_chart(w, name, chart):
    b = chart.b
    w(f"inline const ExpectedDailyBar k{name}Bars[] = {{")
    for i in range(chart.count):
        vals = [b[a][i] for a in ("o", "h", "l", "c", "o2", "c2", "h2", "l2", "t", "hao", "hah", "hal", "hac", "vol",
                                  "cumvol", "vwap", "vsi", "acc", "r1", "s1", "r2", "s2", "r3", "s3")]
        vals += [chart.close_mm[i], chart.up[i], chart.down[i], chart.bm[i], chart.bu[i], chart.bd[i], chart.vola[i]]
        w("  {" + ", ".join(fmt(v) for v in vals) + "},")
    w("};")
    w(f"inline const ExpectedAfterTrade k{name}After[] = {{")
    for (count, closed, nbc, in_os, colour) in chart.after:
        w(f"  {{{count}, {cbool(closed)}, {nbc}, {cbool(in_os)}, {colour}u}},")
    w("};")
    w(f"inline constexpr ExpectedDailyState k{name}State = {{{chart.count}, {chart.tbc}, {chart.trades}, "
      f"{chart.new_bar_count}, {cbool(chart.bar_closed)}, {chart.drop}, {chart.skip}, {chart.last_cum}, {chart.tick}, "
      f"{fmt(chart.vsi_up)}, {fmt(chart.vsi_down)}, {cbool(chart.bands.in_os)}, {chart.bands.colour}u, "
      f"{cbool(chart.dir1)}, {cbool(chart.dir2)}, {cbool(chart.dir3)}, {chart.idx1}, {chart.idx2}, {chart.idx3}, "
      f"{chart.highs}, {chart.lows}}};")


# ------------------------------------------------------------------ two-session builder

OPEN1 = (9 * 60) * 60000
CLOSE1 = (17 * 60 + 30) * 60000
OPEN2 = (15 * 60 + 30) * 60000  # the sessions overlap from 15:30 to 17:30
CLOSE2 = (22 * 60) * 60000


def builder_ticks():
    """(t_ms, price, cum) over three days."""
    d1, d2, d3 = date(2027, 1, 18), date(2027, 1, 19), date(2027, 1, 20)
    return [
        (ms_of(d1, 8, 59, 59, 999), 100.0, 5),     # before the open: only the day's last price
        (ms_of(d1, 9, 0), 101.0, 7),               # exactly at the open of session 1
        (ms_of(d1, 9, 30), 103.0, 10),
        (ms_of(d1, 10, 0), 99.5, 10),              # no rise: nothing in the session
        (ms_of(d1, 11, 0), 98.0, 9),               # a fall: nothing either
        (ms_of(d1, 12, 0), 102.0, 15),
        (ms_of(d1, 15, 30), 104.0, 20),            # exactly at the open of session 2: both
        (ms_of(d1, 16, 0), 105.5, 26),
        (ms_of(d1, 17, 30), 103.5, 30),            # exactly at the close of session 1
        (ms_of(d1, 17, 45), 108.0, 40),            # session 1 is done
        (ms_of(d1, 22, 0), 107.0, 40),             # at the close of session 2 without a rise
        (ms_of(d1, 22, 0, 0, 1), 106.5, 44),       # closes session 2
        (ms_of(d1, 23, 0), 109.0, 50),             # after both closes: the last price only
        (ms_of(d2, 9, 5), 110.0, 3),               # a new day
        (ms_of(d2, 10, 0), 111.0, 8),
        (ms_of(d1, 11, 0), 90.0, 9),               # a row of an earlier date: into the newest day
        (ms_of(d2, 16, 0), 112.5, 14),
        (ms_of(d2, 17, 30), 113.0, 20),
        (ms_of(d2, 21, 0), 111.5, 25),
        (ms_of(d2, 22, 30), 110.5, 31),
        (ms_of(d3, 9, 0), 115.0, 2),
        (ms_of(d3, 15, 0), 116.0, 12),
        (ms_of(d3, 16, 0), 114.0, 18),
        (ms_of(d3, 18, 0), 117.0, 30),
        (ms_of(d3, 21, 59, 59, 999), 118.0, 35),   # session 2 never closed
    ]


def builder_isto_rows():
    """(t_ms, price, volume, op1, cl1, op2, cl2) ordered by date and volume as the rebuild reads them."""
    a, b_, c, d = date(2027, 1, 11), date(2027, 1, 12), date(2027, 1, 13), date(2027, 1, 14)
    return [
        (ms_of(a), -1.0, -1, 200.0, 0.0, 0.0, 0.0),   # four markers first
        (ms_of(a), -1.0, -1, 0.0, 0.0, 202.0, 0.0),
        (ms_of(a), -1.0, -1, 0.0, 205.0, 0.0, 0.0),
        (ms_of(a), -1.0, -1, 0.0, 0.0, 0.0, 204.0),
        (ms_of(a), 199.0, 10, 0.0, 0.0, 0.0, 0.0),
        (ms_of(a), 206.0, 15, 0.0, 0.0, 0.0, 0.0),
        (ms_of(a), 203.0, 40, 0.0, 0.0, 0.0, 0.0),
        (ms_of(b_), -1.0, -1, 0.0, 210.0, 0.0, 0.0),  # two markers; the close comes first
        (ms_of(b_), -1.0, -1, 207.0, 0.0, 0.0, 0.0),
        (ms_of(b_), 212.0, 0, 0.0, 0.0, 0.0, 0.0),    # a level of volume 0: no average yet
        (ms_of(b_), 208.0, 5, 0.0, 0.0, 0.0, 0.0),
        (ms_of(b_), 209.0, 0, 0.0, 0.0, 0.0, 0.0),    # volume 0: the average stays
        (ms_of(b_), 211.0, 20, 0.0, 0.0, 0.0, 0.0),
        (ms_of(c), 220.0, 3, 0.0, 0.0, 0.0, 0.0),     # no markers: the first level starts the day
        (ms_of(c), 218.0, 7, 0.0, 0.0, 0.0, 0.0),
        (ms_of(c), 221.0, 9, 0.0, 0.0, 0.0, 0.0),
        (ms_of(d), -1.0, -1, 0.0, 0.0, 0.0, 0.0),     # a marker row without a value
        (ms_of(d), 230.0, 4, 0.0, 0.0, 0.0, 0.0),
    ]


class Builder:
    FIELDS = ("date", "o1", "h1", "l1", "c1", "o2", "h2", "l2", "c2", "v1", "v2", "vw1", "vw2", "last", "closed2")

    def __init__(self):
        self.days = []
        self.pv = [0.0, 0.0]
        self.open = [False, False]
        self.done = [False, False]
        self.last_cum = [0, 0]

    def new_day(self, day):
        self.days.append({k: 0 for k in self.FIELDS})
        self.days[-1]["date"] = day
        self.days[-1]["closed2"] = False
        self.open = [False, False]
        self.done = [False, False]

    def day_for(self, t_ms):
        day = t_ms // DAY_MS
        opened = not self.days or day > self.days[-1]["date"]
        if opened:
            self.new_day(day)
        return self.days[-1], opened

    def tick(self, t_ms, p, c):
        d, _ = self.day_for(t_ms)
        d["last"] = p
        tod = t_ms % DAY_MS
        for s, (op, cl) in enumerate(((OPEN1, CLOSE1), (OPEN2, CLOSE2))):
            if tod < op:
                continue
            n = str(s + 1)
            if not self.open[s]:
                # The opening trade counts as one contract at its price.
                self.open[s] = True
                d["o" + n] = d["h" + n] = d["l" + n] = p
                d["v" + n] = 1
                self.last_cum[s] = c
                self.pv[s] = p
                d["vw" + n] = p
            update = False
            if tod >= cl:
                if not self.done[s] and c > self.last_cum[s]:
                    self.done[s] = True
                    d["c" + n] = p
                    if s == 1:
                        d["closed2"] = True
                    update = True
            elif c > self.last_cum[s]:
                update = True
            if update:
                d["h" + n] = max(d["h" + n], p)
                d["l" + n] = min(d["l" + n], p)
                d["v" + n] += c - self.last_cum[s]
                self.pv[s] += (c - self.last_cum[s]) * p
                self.last_cum[s] = c
                d["vw" + n] = self.pv[s] / d["v" + n]

    def isto(self, t_ms, p, v, op1, cl1, op2, cl2):
        d, opened = self.day_for(t_ms)
        if opened:
            self.pv[0] = 0.0
        d["last"] = p
        if v == -1:
            for key, x in (("o1", op1), ("c1", cl1), ("o2", op2), ("c2", cl2)):
                if x != 0:
                    d[key] = x
                    if opened:
                        d["h1"] = d["l1"] = d["c1"] = x
                    break
            return
        # A price of 0 is one not seen yet.
        d["h1"] = p if d["h1"] == 0 else max(d["h1"], p)
        d["l1"] = p if d["l1"] == 0 else min(d["l1"], p)
        d["v1"] += v
        self.pv[0] += v * p
        if d["v1"] != 0:
            d["vw1"] = self.pv[0] / d["v1"]

    def write(self, w, name):
        w(f"inline const ExpectedDay k{name}Days[] = {{")
        for d in self.days:
            vals = [fmt(d["date"])] + [fmt(d[k]) for k in ("o1", "h1", "l1", "c1", "o2", "h2", "l2", "c2")]
            vals += [str(d["v1"]), str(d["v2"]), fmt(d["vw1"]), fmt(d["vw2"]), fmt(d["last"]), cbool(d["closed2"])]
            w("  {" + ", ".join(vals) + "},")
        w("};")
        w(f"inline constexpr ExpectedBuilderState k{name}State = {{{fmt(self.pv[0])}, {fmt(self.pv[1])}, "
          f"{cbool(self.open[0])}, {cbool(self.done[0])}, {cbool(self.open[1])}, {cbool(self.done[1])}, "
          f"{self.last_cum[0]}, {self.last_cum[1]}}};")


# ------------------------------------------------------------------ daily comparison


def align(entries, runs):
    """entries: [(code, bench, [(day, open, close)])]; the state after `runs` alignments (each
    starts over) and whether the first common close of each entry was 0."""
    result = None
    for _ in range(runs):
        n = len(entries)
        out = [{"aligned": [False] * len(rows), "dates": [], "closes": [], "opens": [], "perc": []}
               for (_, _, rows) in entries]
        if n == 0:
            return False, out
        cursors = [0] * n

        def append(k, row):
            o = out[k]
            o["dates"].append(row[0])
            o["closes"].append(row[2])
            o["opens"].append(row[1])
            base = o["closes"][0]
            o["perc"].append(0.0 if len(o["closes"]) == 1 or base == 0 else
                             (o["closes"][-1] - base) / base * 100)

        for i, row in enumerate(entries[0][2]):
            day = math.floor(row[0])
            m = 0
            for k in range(1, n):
                rows = entries[k][2]
                while cursors[k] < len(rows) and math.floor(rows[cursors[k]][0]) < day:
                    cursors[k] += 1
                if cursors[k] < len(rows) and math.floor(rows[cursors[k]][0]) == day:
                    m += 1
                    cursors[k] += 1
            if m == n - 1:
                out[0]["aligned"][i] = True
                append(0, row)
                for k in range(1, n):
                    out[k]["aligned"][cursors[k] - 1] = True
                    append(k, entries[k][2][cursors[k] - 1])
        result = (True, out)
    return result


def load(rows):
    """Rows (code, bench, day, open, close) in feeding order to entries as the engine opens them."""
    entries = []
    for (code, bench, day, o, c) in rows:
        if not entries or entries[-1][0] != code:
            entries.append((code, bench, []))
        entries[-1][2].append((day, o, c))
    return entries


D0 = 46400.0


def perc_cases():
    a = [("A", 0, D0 + i, 10.0 + i, 20.0 + 2 * i) for i in range(4)]
    return [
        ("SingleEntry", a, 1),
        ("DayMissingInOne", a + [("B", 0, D0 + i, 5.0, 50.0 + i) for i in (0, 2, 3)] +
         [("C", 1, D0 + i + 0.5, 7.0, 70.0 - i) for i in range(4)], 1),
        ("DayOnlyEntryZeroLacks", [r for r in a if r[2] != D0 + 1] +
         [("B", 0, D0 + i, 5.0, 50.0 + i) for i in range(4)] +
         [("C@B", 1, D0 + i, 7.0, 70.0 - i) for i in range(4)], 1),
        ("AThenBThenA", a[:2] + [("B", 0, D0 + i, 5.0, 50.0 + i) for i in range(3)] +
         [("A", 0, D0 + 1, 1.0, 99.0), ("A", 0, D0 + 2, 1.0, 100.0)], 1),
        ("FirstCloseZero", [("A", 0, D0 + i, 1.0, [0.0, 3.0, 4.0][i]) for i in range(3)] +
         [("B", 0, D0 + i, 5.0, 50.0 + i) for i in range(3)], 1),
        ("TwoRuns", a + [("B", 0, D0 + i, 5.0, 50.0 + i) for i in (1, 2, 3, 4)], 2),
        ("TwoRunsOfOneEntry", a, 2),
    ]


def write_perc(w):
    w("inline const std::vector<PercCase> kPercCases = {")
    for name, rows, runs in perc_cases():
        entries = load(rows)
        ok, out = align(entries, runs)
        w(f"  {{\"{name}\", {runs}, {cbool(ok)},")
        w("   {" + ", ".join(f"{{\"{c}\", {bench}, {fmt(d)}, {fmt(o)}, {fmt(cl)}}}"
                             for (c, bench, d, o, cl) in rows) + "},")
        w("   {")
        for (code, bench, _), o in zip(entries, out):
            w(f"    {{\"{code}\", {cbool(bench)}, {{{', '.join(cbool(x) for x in o['aligned'])}}}, "
              f"{{{', '.join(fmt(x) for x in o['dates'])}}}, {{{', '.join(fmt(x) for x in o['closes'])}}}, "
              f"{{{', '.join(fmt(x) for x in o['opens'])}}}, {{{', '.join(fmt(x) for x in o['perc'])}}}}},")
        w("   }},")
    w("};")


# ------------------------------------------------------------------ output


def main():
    out = []
    w = out.append
    w("// Generated by daily_fixture.py from the rules of the daily families; do not edit.")
    rows = daily_rows()
    w("inline const DailyRow kDailyRows[] = {")
    for r in rows:
        w("  {" + ", ".join([fmt(to_serial(r[0]))] + [fmt(x) for x in r[1:9]] + [str(r[9]), fmt(r[10])]) + "},")
    w("};")
    trades = live_trades()
    w("inline const LiveTrade kLiveTrades[] = {")
    for (t_ms, p, c, band) in trades:
        w(f"  {{{fmt(to_serial(t_ms))}, {fmt(p)}, {c}, {band}}},")
    w("};")
    for name, add in (("Daily", DailyChart.add_daily_row), ("Weekly", DailyChart.add_weekly_row)):
        chart = DailyChart(weekly=name == "Weekly")
        for r in rows:
            add(chart, r)
        for t in trades:
            chart.add_live(*t)
        write_chart(w, name, chart)

    w("inline const BuilderTick kBuilderTicks[] = {")
    bt = Builder()
    for (t_ms, p, c) in builder_ticks():
        w(f"  {{{fmt(to_serial(t_ms))}, {fmt(p)}, {c}}},")
        bt.tick(t_ms, p, c)
    w("};")
    bt.write(w, "Tick")
    w("inline const BuilderIstoRow kBuilderIstoRows[] = {")
    bi = Builder()
    for r in builder_isto_rows():
        w("  {" + ", ".join([fmt(to_serial(r[0])), fmt(r[1]), str(r[2])] + [fmt(x) for x in r[3:]]) + "},")
        bi.isto(*r)
    w("};")
    bi.write(w, "Isto")
    write_perc(w)
    print("\n".join(out))


if __name__ == "__main__":
    main()
