#!/usr/bin/env python3
"""Writes TrendFixtureData.inc: twelve days of stored bars (BarreA, bar size 100) and the
volume trend they give for a table of live trades: the qualifying past days with their
volume by the live time of day, the sorted and trimmed ratios, the projected day volumes
and the rank; and the same bars for a synoptic of three codes.

The live times are chosen so that 2, 3, 7, 8 and more days qualify; a day's first bar
completes exactly at 110 % of its span after the time, and a second past it; the time
falls on a bar's time (with a live volume equal to that day's volume by then); days end
before the time; two bars complete within one second, before the time (the day is
skipped) and around it (the bar in progress gets no share).

The expected values are worked out here from the rules of the trend, with integer
milliseconds for every time and the walk over the bars as the rules give it, without
looking at the engine's code.

Run: python3 tests/engine/trend_fixture.py > tests/engine/TrendFixtureData.inc
"""

import math
from datetime import date, timedelta

from tick_fixture import DAY_MS, Lcg, day_serial, to_serial

BAR_SIZE = 100


def hms(h, m, s=0, ms=0):
    return ((h * 60 + m) * 60 + s) * 1000 + ms


def weekdays(start, count):
    out, d = [], start
    while len(out) < count:
        if d.weekday() < 5:
            out.append(d)
        d += timedelta(days=1)
    return out


DAYS = weekdays(date(2026, 11, 16), 12)
TODAY = date(2026, 12, 2)

# Completed days 0 .. 10 end at these times; day 11 is the newest loaded day, never
# counted.
ENDS = [hms(17, 0), hms(16, 0), hms(15, 0), hms(14, 0), hms(13, 0), hms(12, 0), hms(11, 30), hms(11, 0),
        hms(10, 30), hms(17, 20), hms(16, 30), hms(17, 30)]
FIRSTS = [hms(9, 0, 10), hms(9, 0, 20), hms(9, 0, 5), hms(9, 5), hms(9, 0, 30), hms(9, 0, 15),
          hms(9, 4, 0, 100), hms(9, 0, 0, 400), hms(9, 0, 25), hms(9, 0, 1), hms(9, 0, 12), hms(9, 0, 3)]
# Bars that must be there, with no other bar between them: (day, times of day).
FIXED = {
    0: [hms(11, 45)],  # a bar exactly at a live time
    3: [FIRSTS[3], hms(9, 6, 40)],  # the day's second bar 100 s after its first
    5: [hms(10, 0, 0, 200), hms(10, 0, 0, 900)],  # two bars within one second
    6: [FIRSTS[6], hms(9, 4, 0, 600)],  # the day's first two bars within one second
}


def make_bars():
    """Time of day in ms of every bar, per day."""
    g = Lcg(20261116)
    days = []
    for k, first in enumerate(FIRSTS):
        times = [first]
        t = first
        while True:
            t += 15000 + g.below(225) * 1000 + g.below(1000)
            if t >= ENDS[k]:
                break
            times.append(t)
        times.append(ENDS[k])
        fixed = FIXED.get(k, [])
        if fixed:
            times = [x for x in times if not (fixed[0] < x < fixed[-1])] + fixed
        days.append(sorted(set(times)))
    return days


def seconds_between(a_ms, b_ms):
    return abs(a_ms - b_ms) // 1000


def trend(days_ms, live_ms, live, bar_size=BAR_SIZE):
    """days_ms: absolute bar times per day (all loaded days, oldest first)."""
    bars = [t for day in days_ms for t in day]
    ends = []
    i = 0
    for day in days_ms[:-1]:
        i += len(day)
        ends.append(i - 1)
    tod = live_ms % DAY_MS
    vol_at, totals = [], []
    s = 0
    for e in ends:
        first = s
        s = e + 1
        t = bars[first] // DAY_MS * DAY_MS + tod
        total = (e - first + 1) * bar_size
        if total <= 0:
            continue
        if bars[first] >= t:
            a = seconds_between(t, bars[first])
            d = seconds_between(bars[first], bars[first + 1])
            if d == 0 or a > d + (10 * d) // 100:
                continue
            v = max(0.0, float(bar_size) - math.trunc((bar_size * a) / d))  # never below 0
        else:
            j = None
            for k in range(first + 1, e + 1):  # the walk
                if bars[k - 1] <= t < bars[k]:
                    j = k
                    break
            if j is None:
                continue
            a = seconds_between(bars[j - 1], t)
            d = seconds_between(bars[j - 1], bars[j])
            share = 0 if d == 0 else math.trunc((bar_size * a) / d)
            v = float((j - first) * bar_size) + share
        vol_at.append(v)
        totals.append(float(total))
    ratios = sorted(v * 100 / tot for v, tot in zip(vol_at, totals))
    r = dict(vol_at=vol_at, totals=totals, ratios=ratios, point=False)
    if len(ratios) <= 2:
        return r
    trimmed = ratios[2:-2] if len(ratios) >= 8 else list(ratios)
    n = len(trimmed)
    mean = sum(trimmed) / n
    dev = math.sqrt(sum((x - mean) * (x - mean) for x in trimmed) / (n - 1))
    r.update(trimmed=trimmed, mean=mean, dev=dev)
    low, high = mean - dev / 2, mean + dev / 2
    if low <= 0 or mean <= 0 or high <= 0:  # a share of 0 or less projects nothing
        return r
    r.update(point=True, up=live * 100 / low, middle=live * 100 / mean, down=live * 100 / high)
    above = [(v, tot) for v, tot in zip(vol_at, totals) if v > live]
    below = [(v, tot) for v, tot in zip(vol_at, totals) if v < live]

    def means(group):
        if not group:
            return 0, 0.0, 0.0
        sv = st = 0.0
        for v, tot in group:
            sv += v
            st += tot
        return len(group), sv / len(group), st / len(group)

    r['above'] = means(above)
    r['below'] = means(below)
    return r


def absolute(days):
    return [[day_serial(DAYS[k]) * DAY_MS + t for t in day] for k, day in enumerate(days)]


LIVE = [
    # name, time of day, live cumulative volume
    ('two days end after the time: no point', hms(16, 45), 9000),
    ('three days', hms(16, 15), 8000),
    ('seven days', hms(12, 30), 3500),
    ('eight days, the time on a bar time, an equal volume', hms(11, 45), None),
    ('a first bar at 110 % of its span after the time', hms(9, 3, 10), 150),
    ('a second past 110 %', hms(9, 3, 9), 150),
    ('two bars within the second of the time', hms(10, 0, 0, 500), 1200),
    ('before the first bar of every day', hms(8, 0), 10),
]


def fmt(x):
    return repr(float(x))


def doubles(xs):
    return '{' + ', '.join(fmt(x) for x in xs) + '}'


def emit(name, live_ms, live, price, r):
    print('  {"%s", %s, %s, %s,' % (name, fmt(to_serial(live_ms)), fmt(live), fmt(price)))
    print('   %s,' % doubles(r['vol_at']))
    print('   %s,' % doubles(r['totals']))
    print('   %s,' % doubles(r['ratios']))
    print('   %s, %s, %s,' % (doubles(r.get('trimmed', [])), fmt(r.get('mean', 0)), fmt(r.get('dev', 0))))
    if r['point']:
        a, b = r['above'], r['below']
        print('   true, %s, %s, %s, %d, %s, %s, %d, %s, %s},' % (
            fmt(r['up']), fmt(r['middle']), fmt(r['down']), a[0], fmt(a[1]), fmt(a[2]), b[0], fmt(b[1]), fmt(b[2])))
    else:
        print('   false, 0, 0, 0, 0, 0, 0, 0, 0, 0},')


# The synoptic: (code in the list, code of the rows, bar size or None, live case).
SYNOPTIC = [('FIB', 'FIB', 100, 'seven days'), ('fdax', 'FDAX', 50, 'three days'),
            ('MISSING', 'MISSING', None, 'seven days')]


def main():
    days = make_bars()
    abs_days = absolute(days)
    today = day_serial(TODAY) * DAY_MS
    print('// Generated by trend_fixture.py from the rules of the volume trend; do not edit.')
    print('inline const std::vector<std::vector<double>> kTrendBarTimes = {')
    for day in abs_days:
        print('  %s,' % doubles(to_serial(t) for t in day))
    print('};')
    print('inline const TrendCase kTrendCases[] = {')
    counts, lives = {}, {}
    for name, tod, live in LIVE:
        live_ms = today + tod
        if live is None:
            # The live volume equals day 0's volume by that time (the bar at 11:45).
            day0 = abs_days[0]
            live = (day0.index(day_serial(DAYS[0]) * DAY_MS + hms(11, 45)) + 1) * BAR_SIZE
        r = trend(abs_days, live_ms, float(live))
        counts[name] = len(r['vol_at'])
        lives[name] = (live_ms, float(live), 4400 + tod / 3600000)
        emit(name, live_ms, float(live), 4400 + tod / 3600000, r)
    print('};')
    print('inline const TrendCase kTrendSinCases[] = {')
    for code, _, bar_size, case in SYNOPTIC:
        live_ms, live, price = lives[case]
        emit(code, live_ms, live, price, trend(abs_days, live_ms, live, bar_size or 0))
    print('};')
    # The table covers what its names say.
    assert counts['two days end after the time: no point'] == 2
    assert counts['three days'] == 3
    assert counts['seven days'] == 7
    assert counts['eight days, the time on a bar time, an equal volume'] == 8
    assert counts['a first bar at 110 % of its span after the time'] == counts['a second past 110 %'] + 1


if __name__ == '__main__':
    main()
