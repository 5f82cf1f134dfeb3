#!/usr/bin/env bash
# scripts/run starts the client only once the demo analysis server answers: right after
# the wait, the lists the client fetches at start-up are served. A server process that
# ends without answering ends the wait at once instead of holding the start.
source "$1/scripts/common.sh"
tmp="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT

port="$(qv_free_port)"
python3 "$QV_ROOT/scripts/demo-analysis.py" "$tmp/analysis" "$port" --download "$tmp/download" &
server=$!
qv_wait_http "$port" "$server" || { echo "FAIL: no answer from the demo server"; exit 1; }
for list in NomiGraficiAccCumulate9Prodotti.txt NomiGraficiAccCumulate1prodotto.txt; do
  body="$(python3 -c "import urllib.request as u, sys; sys.stdout.write(u.urlopen('http://127.0.0.1:$port/ita/AccCum/$list', timeout=5).read().decode())")"
  [ -n "$body" ] || { echo "FAIL: $list empty right after the wait"; exit 1; }
done
# The bar charts' marks: served, and the same in the client's download folder.
for marks in TRADES.txt EVENTI.txt EVENTI2.txt; do
  python3 -c "import urllib.request as u, sys; sys.stdout.buffer.write(u.urlopen('http://127.0.0.1:$port/marks/$marks', timeout=5).read())" >"$tmp/$marks"
  [ -s "$tmp/$marks" ] || { echo "FAIL: $marks not served"; exit 1; }
  cmp -s "$tmp/$marks" "$tmp/download/$marks" || { echo "FAIL: $marks differs from the download folder's"; exit 1; }
done

# Nothing listens on the port and the process is gone.
silent="$(qv_free_port)"
python3 -c "import sys; sys.exit(1)" &
gone=$!
start=$SECONDS
if qv_wait_http "$silent" "$gone"; then echo "FAIL: the wait succeeded without a server"; exit 1; fi
[ $((SECONDS - start)) -lt 15 ] || { echo "FAIL: the wait held $((SECONDS - start)) s after the server ended"; exit 1; }
echo ok
