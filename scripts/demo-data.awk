# Generates a small demo data set as SQL: three instruments, the last five weekdays of
# ticks and quotes, constant-volume bars of the three series, daily bars and ISTO rows.
# Usage: awk -v today=<serial day> -v seed=<n> -f demo-data.awk
function serial_time(h, m, s) { return (h * 3600 + m * 60 + s) / 86400.0 }
function flush_bar(tbl, cod, o, h, l, c, d) {
  printf "INSERT INTO %s (CodIB,OP,HI,LO,CL,Data,VSI) VALUES ('%s',%.4f,%.4f,%.4f,%.4f,%.10f,0);\n", tbl, cod, o, h, l, c, d
}
BEGIN {
  srand(seed ? seed : 7)
  n = split("FDAX|FESX|FIB", cod, "|")
  split("DAX Future|Euro Stoxx 50 Future|FTSE MIB Future", descr, "|")
  split("15000|4200|28000", start, "|")
  split("0.5|1|5", tick, "|")
  split("1|1|0", dec, "|")
  split("50|100|20", bTT, "|"); split("200|500|100", bA, "|"); split("1000|2500|500", bB, "|")
  print "START TRANSACTION;"
  for (i = 1; i <= n; i++) {
    printf "INSERT INTO Anagrafica (CodDB,Descr,LinkIB,ReqToIB,MercIB,SecIB,CurIB,ScadIB,BarreTT,BarreA,BarreB,BlockTrade,Overshooting,OvershootingB,DecayMM,DecayPress,BarreMM,SecIndVolumi,NumDecimali,LinkVisualTrader,LinkWeBank,PressBook,Multiplier,Tick,OraOpen1,OraOpen2,OraClose1,OraClose2) VALUES ('%s','%s','%s',1,'DTB',2,'EUR','202703',%d,%d,%d,100,%s,%s,0.9,60,20,60,%d,'%s','%s',500,'25',%s,'08:00:00','09:00:00','17:30:00','22:00:00');\n", cod[i], descr[i], substr(cod[i], 2), bTT[i], bA[i], bB[i], 4 * tick[i], 8 * tick[i], dec[i], cod[i], cod[i], tick[i]
  }
  # Older bars of the first future, before the demo days: legs of twenty bars swinging
  # up and down, so that the ten-swing chart finds ten third-level swing points.
  p = start[1]; dir = 1; b = 0
  for (leg = 0; leg < 12; leg++) {
    for (k = 0; k < 20; k++) {
      p += ((k % 5) < 3 ? 2 : -1) * dir * tick[1]
      ts = today - 30 + b++ * 0.05
      flush_bar("barreB", cod[1], p, p + tick[1], p - tick[1], p, ts)
      flush_bar("barreA", cod[1], p, p + tick[1], p - tick[1], p, ts)
    }
    dir = -dir
  }
  days = 0
  for (d = today - 7; d < today; d++) {
    dow = d % 7   # serial day 0 (1899-12-30) was a Saturday: 0 Saturday, 1 Sunday
    if (dow == 0 || dow == 1) continue
    days++
    for (i = 1; i <= n; i++) {
      p = start[i] + (days - 3) * 20 * tick[i]; cum = 0
      o1 = 0; hiD = 0; loD = 0; o2 = 0; hi2 = 0; lo2 = 0
      for (k in vol) delete vol[k]
      for (s = 0; s < 3; s++) { bc[s] = 0; acc[s] = 0 }
      for (t = serial_time(8, 0, 0); t < serial_time(17, 30, 0); t += serial_time(0, 0, 3 + int(rand() * 20))) {
        r = rand()
        p += (r < 0.48 ? -tick[i] : (r > 0.52 ? tick[i] : 0))
        q = 1 + int(rand() * 5); cum += q
        ts = d + t
        printf "INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES ('%s',0,%.10f,%.4f,0),('%s',1,%.10f,%.4f,0),('%s',2,%.10f,%.4f,%d);\n", cod[i], ts, p - tick[i], cod[i], ts, p, cod[i], ts, p, cum
        key = sprintf("%.4f", p); vol[key] += q
        if (o1 == 0) { o1 = p; hiD = p; loD = p }
        if (p > hiD) hiD = p; if (p < loD) loD = p
        # The second session (from 09:00) gives the day's second bar set.
        if (t >= serial_time(9, 0, 0)) {
          if (o2 == 0) { o2 = p; hi2 = p; lo2 = p }
          if (p > hi2) hi2 = p; if (p < lo2) lo2 = p
        }
        split(bTT[i] "|" bA[i] "|" bB[i], sz, "|"); split("barrett|barreA|barreB", tb, "|")
        for (s = 0; s < 3; s++) {
          if (acc[s] == 0) { bo[s] = p; bh[s] = p; bl[s] = p }
          if (p > bh[s]) bh[s] = p; if (p < bl[s]) bl[s] = p
          acc[s] += q
          if (acc[s] >= sz[s + 1]) { flush_bar(tb[s + 1], cod[i], bo[s], bh[s], bl[s], p, ts); acc[s] = 0 }
        }
      }
      printf "INSERT INTO barreD (CodIB,OP,HI,LO,CL,Data,Volume,OP2,HI2,LO2,CL2,Volume2,vWap,vWap2) VALUES ('%s',%.4f,%.4f,%.4f,%.4f,%d,%d,%.4f,%.4f,%.4f,%.4f,0,%.4f,0);\n", cod[i], o1, hiD, loD, p, d, cum, o2, hi2, lo2, p, (hiD + loD) / 2
      for (key in vol) printf "INSERT INTO ISTO (CodIB,Prezzo,Data,Volume,OP1,OP2,CL1,CL2) VALUES ('%s',%s,%d,%d,0,0,0,0);\n", cod[i], key, d, vol[key]
      printf "INSERT INTO ISTO (CodIB,Prezzo,Data,Volume,OP1,OP2,CL1,CL2) VALUES ('%s',-1,%d,-1,%.4f,0,0,0);\n", cod[i], d, o1
      printf "INSERT INTO ISTO (CodIB,Prezzo,Data,Volume,OP1,OP2,CL1,CL2) VALUES ('%s',-1,%d,-1,0,0,%.4f,0);\n", cod[i], d, p
    }
  }
  print "COMMIT;"
}
