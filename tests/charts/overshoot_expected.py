#!/usr/bin/env python3
"""Expected overshoot classes of the three-day fixture of OvershootChartTest.cpp, computed
the long way: bounds by repeated steps from 0, each value's class by a walk from 1 up to
K - 1. Prints, per case, the counted classes (index, VW, NVW), the totals and the shares
at the classes the test reads."""

DAYS = [  # (day serial, values, volumes)
    (46083, [-4, -2.5, -1, 0, 0.5, 3], [1, 2, 3, 4, 5, 6]),
    (46084, [-1.5, 1, 2, 2.5], [2, 2, 1, 7]),
    (46087, [-0.25, 0.75, 5, -4.99], [3, 1, 2, 9]),
]


def classes(K, detail=None, decimals=0):
    days = [d for d in DAYS if detail is None or detail[0] <= d[0] <= detail[1]]
    M = 0.0
    for _, vals, _ in days:
        M = max(M, max(0.0, max(vals)), abs(min(0.0, min(vals))))
    h = K // 2
    w = M / h
    if detail is not None:
        w = round(w, decimals)  # ties to even, as the chart
    b = [0.0] * (K + 1)
    for i in range(h - 1, -1, -1):
        b[i] = b[i + 1] - w
    for i in range(h + 1, K + 1):
        b[i] = b[i - 1] + w
    if detail is None:
        b[0] = b[0] - b[0] / 100
        b[K] = b[K] + b[K] / 100
    else:
        b[0] -= 1
        b[K] += 1
    vw = [0.0] * (K + 1)
    nvw = [0.0] * (K + 1)
    tot_vw = tot_n = 0.0
    if w > 0:
        for _, vals, vols in days:
            for v, q in zip(vals, vols):
                for s in range(1, K):
                    if b[s - 1] < v <= b[s]:
                        vw[s] += q
                        nvw[s] += 1
                        tot_vw += q
                        tot_n += 1
                        break
    neg_vw, neg_n = sum(vw[:h]), sum(nvw[:h])
    pos_vw, pos_n = sum(vw[h + 1:K]), sum(nvw[h + 1:K])
    pneg = [0.0] * (K + 1)
    ppos = [0.0] * (K + 1)
    nneg = [0.0] * (K + 1)
    npos = [0.0] * (K + 1)
    for s in range(h):
        pneg[s] = sum(vw[:s + 1]) * 100 / neg_vw if neg_vw else 0.0
        nneg[s] = sum(nvw[:s + 1]) * 100 / neg_n if neg_n else 0.0
    for s in range(h + 1, K):
        ppos[s] = sum(vw[s:K]) * 100 / pos_vw if pos_vw else 0.0
        npos[s] = sum(nvw[s:K]) * 100 / pos_n if pos_n else 0.0
    counted = [(i, vw[i], nvw[i]) for i in range(K + 1) if nvw[i]]
    return dict(w=w, b0=b[0], bK=b[K], counted=counted, tot_vw=tot_vw, tot_n=tot_n,
                pneg={i: round(pneg[i], 4) for i, _, _ in counted if i < h},
                ppos={i: round(ppos[i], 4) for i, _, _ in counted if i > h},
                nneg={i: round(nneg[i], 4) for i, _, _ in counted if i < h},
                npos={i: round(npos[i], 4) for i, _, _ in counted if i > h},
                bounds={i: b[i] for i in (52, 53, 250, 251, 375, 376)} if K == 500 else {})


if __name__ == "__main__":
    for name, args in [("K500", (500,)), ("K200", (200,)),
                       ("detail A..B K50 d1", (50, (46083, 46084), 1)),
                       ("detail B..C K500 d1", (500, (46084, 46087), 1))]:
        print(name, classes(*args))
