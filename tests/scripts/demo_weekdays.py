"""The demo generator's days, for every weekday of 'today': the last five weekdays
before it, each with ticks and a daily bar of every instrument, and no weekend day."""
import datetime
import re
import subprocess
import sys

SERIAL_ZERO = datetime.date(1899, 12, 30)


def days_of(sql, table_pattern):
    return {int(float(d)) for d in re.findall(table_pattern, sql)}


def main(root):
    failures = []
    first = 46000  # any serial day: fourteen in a row cover every weekday twice
    for today in range(first, first + 14):
        sql = subprocess.run(["awk", "-v", f"today={today}", "-v", "seed=11", "-f", f"{root}/scripts/demo-data.awk"],
                             check=True, capture_output=True, text=True).stdout
        bars = days_of(sql, r"INSERT INTO barreD \(CodIB[^)]*\) VALUES \('FDAX',(?:[-0-9.]+,){4}(\d+),")
        ticks = days_of(sql, r"INSERT INTO REALTIME \(CodIB,Tipo,Data,Prezzo,Volume\) VALUES \('FDAX',0,([0-9.]+),")
        expected = []
        d = today - 1
        while len(expected) < 5:
            if (SERIAL_ZERO + datetime.timedelta(days=d)).weekday() < 5:
                expected.append(d)
            d -= 1
        name = (SERIAL_ZERO + datetime.timedelta(days=today)).strftime("%a %Y-%m-%d")
        if sorted(bars) != sorted(expected):
            failures.append(f"today {name}: daily bars on {sorted(bars)}, expected {sorted(expected)}")
        if sorted(ticks) != sorted(expected):
            failures.append(f"today {name}: ticks on {sorted(ticks)}, expected {sorted(expected)}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
