#!/usr/bin/env python3
"""Writes OverShootFixtureData.inc: stored trades of four calendar days through the
overshoot distribution, and what it must give: one item per day with a trade in the
session (time, volume and overshoot value of every trade taken, largest and smallest
value), the last day's points and bars, and the cumulative-volume corrections.

The days hold the session edges (a trade exactly at the start and at the end, one a
second outside each), the example of a trade from 1090 to 1350 contracts with bar size
100 (three bars opened by one trade), falls of the cumulative volume, block jumps outside
and inside a block-trade band, a day whose cumulative volume starts again from 0 and a
day whose trades all lie outside the session.

The expected values are worked out here from the rules of the distribution, with integer
milliseconds for every time, without looking at the engine's code.

Run: python3 tests/engine/overshoot_fixture.py > tests/engine/OverShootFixtureData.inc
"""

from datetime import date

from bars_fixture import weighted_mm  # decay 0.1, at most 20 bars: the instrument of the test
from tick_fixture import BAR_SIZE, BLOCK_TRADE, DAY_MS, Lcg, day_serial, to_serial

SESSION_START_MS = 9 * 3600 * 1000
SESSION_END_MS = (17 * 3600 + 30 * 60) * 1000
DAYS = [date(2026, 12, 7), date(2026, 12, 8), date(2026, 12, 9), date(2026, 12, 10)]


def make_trades():
    """(abs_ms, price, cum, in_band) in time order."""
    g = Lcg(20261207)
    out = []

    def walk(day, start_ms, count, price, cum, events=None):
        ms = start_ms
        events = events or {}
        for k in range(count):
            ms += 1000 + g.below(240) * 1000 + g.below(1000)
            price += (g.below(5) - 2) * 0.25
            if k in events:
                kind = events[k]
                if kind == 'fall':
                    cum -= 30 + g.below(40)
                    out.append((day + ms, price, cum, 0))
                elif kind == 'block':
                    cum += 60 + g.below(150)
                    out.append((day + ms, price, cum, 0))
                elif kind == 'band block':
                    cum += 60 + g.below(150)
                    out.append((day + ms, price, cum, 1))
                elif kind == 'zero':
                    out.append((day + ms, price, cum, 0))
                continue
            cum += 1 + g.below(35)
            out.append((day + ms, price, cum, 0))
        return price, cum

    d1 = day_serial(DAYS[0]) * DAY_MS
    out.append((d1 + SESSION_START_MS - 1000, 4500.0, 1000, 0))  # a second before the session
    out.append((d1 + SESSION_START_MS, 4500.25, 1090, 0))  # at the start: bar base 1000
    out.append((d1 + SESSION_START_MS + 4000, 4501.0, 1350, 1))  # 1090 -> 1350 inside a band
    price, cum = walk(d1, SESSION_START_MS + 4000, 70, 4501.0, 1350,
                      {8: 'fall', 15: 'block', 22: 'band block', 30: 'zero', 41: 'fall', 55: 'block'})
    out.append((d1 + SESSION_END_MS, price + 0.5, cum + 7, 0))  # at the end
    out.append((d1 + SESSION_END_MS + 1000, price, cum + 9, 0))  # a second after it

    # The second day's cumulative volume starts again from 0.
    d2 = day_serial(DAYS[1]) * DAY_MS
    price, cum = walk(d2, SESSION_START_MS + 600000, 60, 4490.0, 35, {5: 'fall', 12: 'block', 40: 'band block'})

    # The third day trades only outside the session.
    d3 = day_serial(DAYS[2]) * DAY_MS
    out.append((d3 + 8 * 3600 * 1000, 4480.0, 10, 0))
    out.append((d3 + SESSION_END_MS + 60000, 4481.0, 50, 0))

    # The fourth day opens with a trade inside the first bar and keeps below one bar for a
    # while: every value is the price minus the day's first price.
    d4 = day_serial(DAYS[3]) * DAY_MS
    out.append((d4 + SESSION_START_MS + 30000, 4470.0, 2012, 0))
    walk(d4, SESSION_START_MS + 30000, 50, 4470.0, 2012, {20: 'fall', 33: 'band block'})
    return out


class Distribution:
    def __init__(self):
        self.items = []  # dicts: day, max, min, times, volumes, values
        self.day = None
        self.start_day()

    def start_day(self):
        # Each day's bars count from its own first trade: its falls and skipped jumps only.
        self.drop = 0
        self.skip = 0
        self.cum = []  # cumulative volume of each point (a fall or skip rewrites the last)
        self.price = []
        self.time = []
        self.mm = []
        self.bars = []  # [open, high, low, close, time]
        self.close_mm = []
        self.base = 0
        self.new_bars = 0
        self.bar_closed = False

    def store(self):
        i = len(self.price) - 1
        item = self.items[-1]
        value = self.price[i] - self.mm[i]
        item['values'][i] = value
        item['max'] = max(item['max'], value)
        item['min'] = min(item['min'], value)
        item['volumes'][i] = float(self.tick)
        item['times'][i] = self.time[i]

    def custom_mm(self):
        """A new bar has opened: the average of the closes of the bars before it."""
        last = len(self.bars) - 2
        if last < 0:
            return
        closes = [b[3] for b in self.bars]
        mm = weighted_mm(closes, last)
        del self.close_mm[last + 1:]
        while len(self.close_mm) < last + 1:
            self.close_mm.append(0.0)
        self.close_mm[last] = mm
        self.mm[-1] = mm
        self.store()

    def point(self, t_ms, price, cum):
        i = len(self.price)
        self.cum.append(cum)
        self.price.append(price)
        self.time.append(to_serial(t_ms))
        self.mm.append(0.0)
        item = self.items[-1]
        for key in ('times', 'volumes', 'values'):
            item[key].append(0.0)
        if i == 0:
            self.base = cum // BAR_SIZE * BAR_SIZE
            self.tick = cum - self.base
        else:
            self.tick = cum - self.cum[i - 1]
        t = to_serial(t_ms)
        if not self.bars:
            self.bars.append([price, price, price, price, t])
            self.new_bars = 1
            self.mm[i] = price
            self.store()
            return
        self.bar_closed = False
        boundary = len(self.bars) * BAR_SIZE + self.base + self.skip - self.drop
        if boundary < cum:
            self.bar_closed = True
            part = boundary - (cum - self.tick)
            rest = self.tick - part
            count = max(1, -(-rest // BAR_SIZE))
            if part != 0:
                self.extend(price)
            for _ in range(count):
                self.bars.append([price, price, price, price, t])
                self.custom_mm()
            self.new_bars = count
        else:
            self.extend(price)
            self.bars[-1][4] = t
            self.mm[i] = self.mm[i - 1]
            self.store()

    def extend(self, price):
        b = self.bars[-1]
        b[3] = price
        b[1] = max(b[0], b[1], price)
        b[2] = min(b[0], b[2], price)

    def trade(self, t_ms, price, cum, in_band):
        tod = t_ms % DAY_MS
        if tod < SESSION_START_MS or tod > SESSION_END_MS:
            return
        day = t_ms // DAY_MS
        if day != self.day:
            self.day = day
            self.start_day()
        if not self.price:
            self.items.append(dict(day=float(day), max=0.0, min=0.0, times=[], volumes=[], values=[]))
            self.point(t_ms, price, cum)
            return
        last = self.cum[-1]
        if cum < last:
            self.drop += last - cum
            self.cum[-1] = cum
        elif cum - last < BLOCK_TRADE or in_band:
            self.point(t_ms, price, cum)
        else:
            self.skip += cum - last
            self.cum[-1] = cum


def fmt(x):
    return repr(float(x))


def doubles(xs):
    return '{' + ', '.join(fmt(x) for x in xs) + '}'


def main():
    trades = make_trades()
    d = Distribution()
    for t in trades:
        d.trade(*t)
    print('// Generated by overshoot_fixture.py from the rules of the overshoot distribution; do not edit.')
    print('inline const OverShootTrade kOverShootTrades[] = {')
    for t_ms, price, cum, band in trades:
        print('  {%s, %s, %d, %d},' % (fmt(to_serial(t_ms)), fmt(price), cum, band))
    print('};')
    print('inline const ExpectedOverShootDay kExpOverShootDays[] = {')
    for it in d.items:
        print('  {%s, %s, %s,' % (fmt(it['day']), fmt(it['max']), fmt(it['min'])))
        print('   %s,' % doubles(it['times']))
        print('   %s,' % doubles(it['volumes']))
        print('   %s},' % doubles(it['values']))
    print('};')
    print('inline const ExpectedOverShootBar kExpOverShootBars[] = {')
    for b in d.bars:
        print('  {%s},' % ', '.join(fmt(x) for x in b))
    print('};')
    print('inline const ExpectedOverShootState kExpOverShootState = {')
    print('  %d, %d, %d, %d, %d, %d, %s,' % (len(d.price), len(d.bars), d.drop, d.skip, d.base, d.new_bars,
                                             'true' if d.bar_closed else 'false'))
    print('  {%s},' % ', '.join(str(c) for c in d.cum))
    print('  %s,' % doubles(d.mm))
    print('  %s};' % doubles(d.close_mm))


if __name__ == '__main__':
    main()
