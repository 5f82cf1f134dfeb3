#!/usr/bin/env python3
"""Writes TickFixtureData.inc: a deterministic day-and-a-half of stored tick rows
(bid, ask and trade rows of yesterday and today) and the point arrays, counters and
line histograms that the line intake must give for them.

The expected values are worked out here straight from the rules of the line intake
(cumulative-volume checks, side from the last quotes of the trade's day (none before a bid and an ask of it), running average with today's
restart, acceleration, 10-second and 30-minute volume, book pressure, time histograms),
with integer milliseconds for every time, without looking at the engine's code.

Run: python3 tests/engine/tick_fixture.py > tests/engine/TickFixtureData.inc
"""

from datetime import date

DAY_MS = 86_400_000
SERIAL_ORIGIN = date(1899, 12, 30)
TODAY = date(2026, 12, 11)
YESTERDAY = date(2026, 12, 10)

# Instrument parameters of the fixture.
BLOCK_TRADE = 50
BAR_SIZE = 100
SEC_IND_VOLUMI = 60
DECAY_PRESS = 0.6
PRESS_BOOK = 100
CLOSE_TIME_MS = (9 * 3600 + 40 * 60) * 1000  # "09:40"

CL_RED, CL_LIME, CL_YELLOW = 255, 65280, 0xFFFF


class Lcg:
    """Small deterministic generator (no dependence on Python's random module)."""

    def __init__(self, seed):
        self.s = seed

    def next(self):
        self.s = (self.s * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return self.s >> 33

    def below(self, n):
        return self.next() % n


def day_serial(d):
    return (d - SERIAL_ORIGIN).days


def to_serial(abs_ms):
    return abs_ms / DAY_MS


def make_rows():
    g = Lcg(20261211)
    rows = []  # (abs_ms, tipo, price, cum, inband)
    mid = 4500.0

    def session(day, start_ms, end_ms, cum, extra_times=()):
        nonlocal mid
        t = day_serial(day) * DAY_MS + start_ms
        end = day_serial(day) * DAY_MS + end_ms
        pending = sorted(day_serial(day) * DAY_MS + e for e in extra_times)
        while t < end:
            r = g.below(100)
            if r < 8:
                dt = 0
            elif r < 20:
                dt = 1 + g.below(400)
            else:
                dt = 1000 + g.below(24000)
            t += dt
            if pending and t >= pending[0]:
                t = pending.pop(0)
                rows.append((t, 2, mid, cum + 3, 0))
                cum += 3
                continue
            e = g.below(100)
            if e < 20:
                mid += (g.below(3) - 1) * 0.25
                rows.append((t, 0, mid - 0.25, 0, 0))
            elif e < 40:
                mid += (g.below(3) - 1) * 0.25
                rows.append((t, 1, mid + 0.25, 0, 0))
            else:
                k = g.below(100)
                price = mid + (g.below(5) - 2) * 0.25
                inband = 0
                if k < 3:
                    rise = 0
                elif k < 5:
                    rise = -(1 + g.below(20))
                elif k < 9:
                    rise = BLOCK_TRADE + g.below(70)
                    inband = g.below(2)
                else:
                    rise = 1 + g.below(30)
                cum += rise
                rows.append((t, 2, price, cum, inband))
        return cum

    session(YESTERDAY, (17 * 3600 + 5 * 60) * 1000, (17 * 3600 + 40 * 60) * 1000, 123456)
    # Today the source's cumulative volume starts again from a few contracts; one trade
    # falls exactly on the close time of the session histograms.
    session(TODAY, 9 * 3600 * 1000, (9 * 3600 + 50 * 60) * 1000, 5, extra_times=(CLOSE_TIME_MS,))
    return rows


def float_le(a, b):
    return a <= b + 1e-9


def float_ge(a, b):
    return a + 1e-9 >= b


def float_ne(a, b):
    return abs(a - b) > 1e-9


class Quote:
    def __init__(self):
        self.price = self.prev_price = self.time = self.prev_time = 0.0


def day_of(t):
    """The day of a serial time, from its whole milliseconds (0 for none)."""
    return round(t * DAY_MS) // DAY_MS if t > 0 else None


def classify(bid, ask, time, price):
    if float_le(price, bid.price) and time > bid.time + 1.2e-7:
        return 0
    if float_ge(price, ask.price) and time > ask.time + 1.2e-7:
        return 1
    # The quotes before the last ones count only when of the trade's day; others are as none.
    day = day_of(time)
    bid_of_day, ask_of_day = day_of(bid.prev_time) == day, day_of(ask.prev_time) == day
    prev_bid, prev_bid_time = (bid.prev_price, bid.prev_time) if bid_of_day else (0.0, 0.0)
    prev_ask, prev_ask_time = (ask.prev_price, ask.prev_time) if ask_of_day else (0.0, 0.0)
    if (float_ge(prev_bid_time, prev_ask_time) or float_ne(prev_bid, prev_ask)) and float_le(price, prev_bid):
        return 0
    if (float_ge(prev_ask_time, prev_bid_time) or float_ne(prev_ask, prev_bid)) and float_ge(price, prev_ask):
        return 1
    return 0


class Intake:
    """The rows as the line engine takes them: quotes move the two book sides; a trade whose
    cumulative volume falls is dropped and a block outside the band skipped, each only counted
    and carried into the last point's cumulative volume."""

    def __init__(self):
        self.bid, self.ask = Quote(), Quote()
        self.drop = self.skip = self.blocks = 0
        self.today_first = -1
        self.base = 0

    def trades(self, rows, pts):
        """Yields (t_ms, t, price, cum, tick, side) per accepted trade; the caller appends its
        point to pts before the next."""
        first_day = None
        for (t_ms, tipo, price, cum, inband) in rows:
            t = to_serial(t_ms)
            if tipo in (0, 1):
                q = self.bid if tipo == 0 else self.ask
                q.prev_price, q.price = q.price, price
                q.prev_time, q.time = q.time, t
                continue
            if pts:
                if self.today_first == -1 and t_ms // DAY_MS != first_day:
                    self.today_first = len(pts)
                d = cum - pts[-1]["cum"]
                if d < 0:
                    self.drop += -d
                    pts[-1]["cum"] = cum
                    continue
                if not (d < BLOCK_TRADE or inband):
                    self.skip += d
                    self.blocks += 1
                    pts[-1]["cum"] = cum
                    continue
                tick = cum - pts[-1]["cum"]
            else:
                first_day = t_ms // DAY_MS
                if first_day == day_serial(TODAY):
                    self.today_first = 0
                self.base = cum // BAR_SIZE * BAR_SIZE
                tick = cum - self.base
            # Without a bid and an ask of its day nothing tells a stored trade's side (2: neither).
            known = day_of(self.bid.time) == t_ms // DAY_MS and day_of(self.ask.time) == t_ms // DAY_MS
            yield t_ms, t, price, cum, tick, classify(self.bid, self.ask, t, price) if known else 2


def elapsed_s(new_ms, old_ms):
    return (abs(new_ms - old_ms) % DAY_MS) // 1000


class DayHisto:
    """Today's / the days-before histogram with its incremental point of control."""

    def __init__(self):
        self.vol = {}
        self.empty = True
        self.high = self.low = self.open = self.last_price = 0.0
        self.max_v = self.min_v = self.last_v = 0.0
        self.poc = 0

    def levels(self):
        return sorted(self.vol)

    def add(self, p, v):
        self.last_price = p
        if self.empty:
            self.vol = {p: v}
            self.high = self.low = self.open = p
            self.max_v = self.min_v = v
            self.poc = 0
            self.empty = False
            return
        if p > self.high:
            self.high = p
        elif p < self.low:
            self.low = p
        if p in self.vol:
            self.vol[p] += v
            self.last_v = self.vol[p]
            if self.vol[p] > self.max_v:
                self.max_v = self.vol[p]
                self.poc = self.levels().index(p)
            elif self.vol[p] < self.min_v:
                self.min_v = self.vol[p]
            return
        self.vol[p] = v
        self.last_v = v
        vols = [self.vol[x] for x in self.levels()]
        self.max_v = max(vols)
        self.poc = vols.index(self.max_v)
        self.min_v = min(vols)


class SessionHisto:
    def __init__(self):
        self.vol = {}
        self.empty = True
        self.high = self.low = self.last_price = self.last_v = 0.0

    def add(self, p, v):
        if self.empty:
            self.vol = {p: v}
            self.high = self.low = self.last_price = p
            self.last_v = v
            self.empty = False
            return
        self.last_price = p
        if p > self.high:
            self.high = p
        elif p < self.low:
            self.low = p
        self.vol[p] = self.vol.get(p, 0.0) + v
        self.last_v = self.vol[p]


def expected(rows):
    rate = DECAY_PRESS / SEC_IND_VOLUMI
    intake = Intake()
    pts = []  # dicts of one point
    today_first = -1
    bpv_today_started = False
    start30 = 0
    ieri, oggi = DayHisto(), DayHisto()
    sessione, dopo = SessionHisto(), SessionHisto()

    def vol_of(i):
        return pts[i]["cum"] - pts[i - 1]["cum"]

    def counts(i):
        v = vol_of(i)
        return 0 <= v <= BLOCK_TRADE

    for (t_ms, t, price, cum, tick, side) in intake.trades(rows, pts):
        today_first = intake.today_first
        k = len(pts)
        p = {"price": price, "time": t, "ms": t_ms, "cum": cum}
        pts.append(p)
        if k == 0:
            p["bpv"] = price
        elif bpv_today_started or today_first < 0:
            p["bpv"] = (float(pts[k - 1]["cum"]) * pts[k - 1]["bpv"] + float(tick) * price) / float(cum)
        else:
            bpv_today_started = True
            p["bpv"] = price
        p["vol"] = tick
        p["side"] = side

        # acceleration and 10-second volume (stored rows: never throttled)
        acc = 0.0
        for i in range(k, 0, -1):
            s = elapsed_s(t_ms, pts[i]["ms"])
            if s > SEC_IND_VOLUMI:
                break
            if counts(i):
                acc += (1 - s * rate) * vol_of(i)
        w = 0.0
        for i in range(k, 0, -1):
            if elapsed_s(t_ms, pts[i]["ms"]) >= 11:
                break
            if counts(i):
                w += vol_of(i)
        p["acc"], p["vol10"] = acc, w
        if k <= 1:
            p["acccol"] = CL_YELLOW
        elif price > pts[k - 1]["price"]:
            p["acccol"] = CL_LIME
        elif price < pts[k - 1]["price"]:
            p["acccol"] = CL_RED
        else:
            p["acccol"] = pts[k - 1]["acccol"]

        # 30-minute volume
        if k == 0:
            start30 = 0
            p["vol30"] = 0.0
        elif pts[start30]["ms"] // DAY_MS != t_ms // DAY_MS:
            start30 = k
            p["vol30"] = pts[k - 1]["vol30"]
        elif elapsed_s(t_ms, pts[start30]["ms"]) < 1800:
            p["vol30"] = pts[k - 1]["vol30"]
        else:
            old = [j for j in range(start30 + 1, k + 1) if elapsed_s(t_ms, pts[j]["ms"]) >= 1800]
            if old:
                j = max(old)
                start30 = min(i for i in range(start30, j + 1) if pts[i]["ms"] == pts[j]["ms"])
            v30 = cum - pts[start30]["cum"]
            p["vol30"] = float(max(v30, 0))

        # book pressure
        acc_v = buy = 0
        for i in range(k, 0, -1):
            if not counts(i):
                continue
            v = vol_of(i)
            if acc_v + v >= PRESS_BOOK:
                if pts[i]["side"] == 1:
                    buy += PRESS_BOOK - acc_v
                break
            acc_v += v
            if pts[i]["side"] == 1:
                buy += v
        p["press"] = buy / PRESS_BOOK

        # time histograms
        (ieri if today_first < 0 else oggi).add(price, float(tick))
        if today_first >= 0:
            (sessione if t_ms % DAY_MS <= CLOSE_TIME_MS else dopo).add(price, float(tick))

    return {
        "points": pts,
        "drop": intake.drop,
        "skip": intake.skip,
        "today_first": intake.today_first,
        "bar_base": intake.base,
        "start30": start30,
        "histos": {"Ieri": ieri, "Oggi": oggi, "Sessione": sessione, "DopoChiusura": dopo},
        "blocks": intake.blocks,
    }


def fmt(x):
    return repr(float(x))


def main():
    rows = make_rows()
    e = expected(rows)
    out = []
    w = out.append
    w("// Generated by tick_fixture.py from the rules of the line intake; do not edit.")
    w(f"inline constexpr double kFixtureToday = {fmt(day_serial(TODAY))};")
    w(f"inline constexpr qv::Volume kFixtureBlockTrade = {BLOCK_TRADE};")
    w(f"inline constexpr qv::Volume kFixtureBarSize = {BAR_SIZE};")
    w(f"inline constexpr int kFixtureSecIndVolumi = {SEC_IND_VOLUMI};")
    w(f"inline constexpr double kFixtureDecayPress = {fmt(DECAY_PRESS)};")
    w(f"inline constexpr qv::Volume kFixturePressBook = {PRESS_BOOK};")
    w('inline constexpr const char* kFixtureCloseTime = "09:40";')
    w("inline const TickRow kTickRows[] = {")
    for (t_ms, tipo, price, cum, inband) in rows:
        w(f"  {{{fmt(to_serial(t_ms))}, {tipo}, {fmt(price)}, {cum}, {inband}}},")
    w("};")
    w("inline const ExpectedPoint kExpectedPoints[] = {")
    for p in e["points"]:
        w("  {" + ", ".join([fmt(p["price"]), fmt(p["time"]), str(p["cum"]), str(p["vol"]), str(p["side"]),
                             fmt(p["bpv"]), fmt(p["acc"]), str(p["acccol"]), fmt(p["vol10"]), fmt(p["vol30"]),
                             fmt(p["press"])]) + "},")
    w("};")
    w("inline constexpr ExpectedCounters kExpectedCounters = {"
      f"{e['drop']}, {e['skip']}, {e['today_first']}, {e['bar_base']}, {e['start30']}, {e['blocks']}}};")
    for name, h in e["histos"].items():
        lv = sorted(h.vol)
        w(f"inline const double kExpIsto{name}Prezzi[] = {{{', '.join(fmt(x) for x in lv)}}};")
        w(f"inline const double kExpIsto{name}Volumi[] = {{{', '.join(fmt(h.vol[x]) for x in lv)}}};")
        if isinstance(h, DayHisto):
            w(f"inline constexpr ExpectedDayHisto kExpIsto{name} = {{{fmt(h.high)}, {fmt(h.low)}, {fmt(h.open)}, "
              f"{fmt(h.last_price)}, {fmt(h.last_v)}, {fmt(h.max_v)}, {fmt(h.min_v)}, {h.poc}}};")
        else:
            w(f"inline constexpr ExpectedSessionHisto kExpIsto{name} = {{{fmt(h.high)}, {fmt(h.low)}, "
              f"{fmt(h.last_price)}, {fmt(h.last_v)}}};")
    print("\n".join(out))


if __name__ == "__main__":
    main()
