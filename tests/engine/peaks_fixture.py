#!/usr/bin/env python3
"""Writes PeaksFixtureData.inc: the peaks/valleys test on the profile fixture (the
14-level day of ProfileRecordTest.cpp, sorted) and on hand-made shapes: the broken line,
its turning points in order of importance, the three strongest peaks and valleys with
their texts, and the lines.

The expected values are worked out here from the rules of the test, without looking at
the engine's code. The reference walk takes the remaining side once one side has no level.

Run: python3 tests/engine/peaks_fixture.py > tests/engine/PeaksFixtureData.inc
"""

import math

SAME_SLOPE = 1e-9


def round7(x):
    """x in units of 1e-7, rounded half away from zero."""
    y = abs(x * 1e7)
    r = math.floor(y)
    if y - r >= 0.5:
        r += 1
    return math.copysign(r, x * 1e7)


def general(x):
    return '%.15g' % x


def price_text(fmt, p):
    decimals = len(fmt.split('.')[1]) if '.' in fmt else 0
    return '%.*f' % (decimals, p)


def broken_line(v, iterations):
    n = len(v) - 1
    s = [0.0] * (n + 1)
    s[0] = v[0]
    step = (v[n] - v[0]) / n
    for i in range(1, n + 1):
        s[i] = s[i - 1] + step

    def line(a, b, clamp):
        if b <= a:
            return  # a range without levels takes no slope
        slope = (v[b] - v[a]) / (b - a)
        for i in range(a + 1, b + 1):
            y = s[i - 1] + slope
            s[i] = max(y, 0.0) if clamp else y

    for _ in range(iterations):
        m, largest = 0, 0.0
        for i in range(1, n + 1):
            d = abs(v[i] - s[i])
            if d > largest:
                m, largest = i, d
        if m == 0:
            continue
        slope = s[m] - s[m - 1]
        lo, hi = 0, n
        i = m
        while i > 0 and abs((s[i] - s[i - 1]) - slope) < SAME_SLOPE:
            i -= 1
            lo = i
        i = m
        while i < n and abs((s[i + 1] - s[i]) - slope) < SAME_SLOPE:
            i += 1
            hi = i
        s[m] = v[m]
        line(m, hi, False)
        s[lo] = v[lo]
        line(lo, m, False)

    def corners():
        c, sl = [], []
        for i in range(1, n):
            if round7(s[i] - s[i - 1]) != round7(s[i + 1] - s[i]):
                c.append(i)
                sl.append(s[i] - s[i - 1])
        c.append(n)
        sl.append(s[n] - s[n - 1])
        return c, sl

    for _ in range(4):
        c, sl = corners()
        for k in range(len(c) - 1):
            if (sl[k] > 0 and sl[k + 1] > 0) or (sl[k] < 0 and sl[k + 1] < 0):
                line(c[k - 1] if k > 0 else 0, c[k + 1], True)

    c, sl = corners()
    for k in range(len(c) - 1):
        at, nxt = c[k], c[k + 1]
        if nxt - at < 2 or sl[k] == 0:
            continue
        peak = sl[k] > 0
        u = -1
        for i in range(at + 1, nxt):
            if peak:
                ok = v[i] > v[at] and (u < 0 or v[i] > v[u])
            else:
                ok = v[i] < v[at] and (u < 0 or v[i] < v[u])
            if ok:
                u = i
        if u < 0:
            continue
        line(c[k - 1] if k > 0 else 0, u, True)
        slope = (v[nxt] - v[u]) / (nxt - u)
        for i in range(u + 1, nxt):
            s[i] = max(s[i - 1] + slope, 0.0)
    return s


def volume_around(v, t, peak):
    n = len(v) - 1
    total = 0.0
    if t <= 0 or t >= n:
        return total
    lo, hi = t - 1, t + 1
    for _ in range(7):
        have_lo, have_hi = lo >= 0, hi <= n
        if not have_lo and not have_hi:
            break
        if have_lo and have_hi:
            take_lo = v[lo] > v[hi] if peak else v[lo] < v[hi]
        else:
            take_lo = have_lo
        if take_lo:
            total += v[lo]
            lo -= 1
        else:
            total += v[hi]
            hi += 1
    return total


def peaks_valleys(prices, v, iterations, fmt):
    s = broken_line(v, iterations)
    n = len(v) - 1

    def text(t, peak):
        return price_text(fmt, prices[t]) + ' - ' + general(volume_around(v, t, peak))

    values, indexes, is_peak, lines = [], [], [], []
    for i in range(1, n):
        peak = s[i] > s[i - 1] and s[i] > s[i + 1]
        valley = s[i] < s[i - 1] and s[i] < s[i + 1]
        if peak or valley:
            values.append(s[i])
            indexes.append(i)
            is_peak.append(peak)
            lines.append(('Monte : ' if peak else 'Valle : ') + general(s[i]) + ' ' + text(i, peak))
    q = len(values)
    imp = [0.0] * q
    if q >= 3:
        imp[0] = values[0] + abs(values[0] - values[1])
        imp[q - 1] = values[q - 1] + (values[q - 1] - values[q - 2])
        for j in range(1, q - 1):
            imp[j] = abs(values[j] - values[j - 1]) + abs(values[j] - values[j + 1])
        for j in range(q):
            for l in range(j + 1, q):
                if imp[j] < imp[l]:
                    for a in (imp, values, indexes, is_peak):
                        a[j], a[l] = a[l], a[j]
    peaks, valleys = [], []
    for j in range(q):
        group = peaks if is_peak[j] else valleys
        if len(group) < 3:
            group.append((values[j], indexes[j], text(indexes[j], is_peak[j])))
    return dict(s=s, values=values, indexes=indexes, imp=imp, is_peak=is_peak, peaks=peaks, valleys=valleys,
                lines=lines)


PROFILE_PRICES = [97.5, 98.0, 98.5, 99.0, 99.5, 100.0, 100.0, 100.5, 100.5, 101.0, 101.5, 102.0, 102.5, 103.0]
PROFILE_VOLUMES = [4, 3, 12, 10, 15, 40, 25, 30, 6, 20, 8, 5, 2, 1]


def quarter_prices(count, low=4500.0):
    return [low + 0.25 * i for i in range(count)]


CASES = [
    # name, prices, volumes, iterations, price format
    ('profile fixture, 16 steps', PROFILE_PRICES, PROFILE_VOLUMES, 16, '0.00'),
    ('profile fixture, 3 steps', PROFILE_PRICES, PROFILE_VOLUMES, 3, '0.0'),
    ('two levels', [100.0, 100.5], [7, 3], 16, '0.00'),
    ('flat', quarter_prices(6), [5, 5, 5, 5, 5, 5], 16, '0.00'),
    ('one peak', quarter_prices(9), [1, 2, 4, 9, 12, 8, 3, 2, 1], 16, '0.00'),
    ('zero iterations', quarter_prices(9), [1, 2, 4, 9, 12, 8, 3, 2, 1], 0, '0.00'),
    ('two turning points', quarter_prices(6), [1, 9, 4, 2, 6, 12], 16, '0.00'),
    ('split at the last level', quarter_prices(4), [2.3, 1.5, 1.1, 0.7], 3, '0.00'),
    ('four peaks, three kept', quarter_prices(11), [1, 6, 1, 6, 1, 11, 1, 11, 1, 6, 1], 16, '0.00'),
    # The exchange sort moves the later of two equal importances ahead of the earlier.
    ('equal importances', quarter_prices(6), [8, 1, 6, 4, 8, 2], 16, '0.00'),
    ('two valleys and peaks near the ends', quarter_prices(16),
     [30, 5, 28, 26, 3, 2, 40, 41, 12, 11, 10, 35, 34, 1, 20, 0], 16, '0.00'),
]


def cpp_doubles(xs):
    return '{' + ', '.join(repr(float(x)) for x in xs) + '}'


def cpp_ints(xs):
    return '{' + ', '.join(str(x) for x in xs) + '}'


def cpp_bools(xs):
    return '{' + ', '.join('true' if x else 'false' for x in xs) + '}'


def cpp_strings(xs):
    return '{' + ', '.join('"' + x + '"' for x in xs) + '}'


def main():
    print('// Generated by peaks_fixture.py from the rules of the peaks/valleys test; do not edit.')
    print('inline const PeaksCase kPeaksCases[] = {')
    for name, prices, volumes, iterations, fmt in CASES:
        v = [float(x) for x in volumes]
        r = peaks_valleys(prices, v, iterations, fmt)
        print('  {"%s",' % name)
        print('   %s,' % cpp_doubles(prices))
        print('   %s,' % cpp_doubles(v))
        print('   %d, "%s",' % (iterations, fmt))
        print('   %s,' % cpp_doubles(r['s']))
        print('   %s, %s,' % (cpp_doubles(r['values']), cpp_ints(r['indexes'])))
        print('   %s, %s,' % (cpp_doubles(r['imp']), cpp_bools(r['is_peak'])))
        for group in ('peaks', 'valleys'):
            g = r[group]
            print('   %s, %s, %s,' % (cpp_doubles([x[0] for x in g]), cpp_ints([x[1] for x in g]),
                                      cpp_strings([x[2] for x in g])))
        print('   %s},' % cpp_strings(r['lines']))
    print('};')


if __name__ == '__main__':
    main()
