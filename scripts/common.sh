# Shared steps of scripts/run, scripts/test and scripts/bench. Sourced, not run.
set -euo pipefail

QV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QV_JOBS="${QV_JOBS:-$(nproc)}"

# Debian packages the project builds, runs and tests with.
QV_PACKAGES=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-multimedia-dev qt6-translations-l10n libqcustomplot-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav timgm6mb-soundfont
  libmariadb-dev mariadb-server mariadb-client
  libcurl4-openssl-dev libgif-dev libxdo-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils openbox fonts-dejavu-core
  python3-pyftpdlib python3-openssl
  llvm
)

qv_log() { printf '[qv] %s\n' "$*" >&2; }

# Installs what is missing, non-interactively.
qv_install_deps() {
  local missing=()
  for p in "${QV_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    qv_log "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# qv_build <build dir> <build type> [cmake options...] [-- targets...]
qv_build() {
  local dir="$1" type="$2"; shift 2
  local opts=() targets=()
  while (($#)); do
    if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
    opts+=("$1"); shift
  done
  cmake -S "$QV_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${opts[@]}" >/dev/null
  cmake --build "$dir" -j "$QV_JOBS" ${targets[@]+--target "${targets[@]}"}
}

# A free TCP port on 127.0.0.1, below the kernel's ephemeral range: a port from that range
# can be handed to another program's connection or listener between this check and the
# server's bind (the tests run side by side).
qv_free_port() {
  local p eph low=20000 high=32768
  if read -r eph _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null && [ "$eph" -gt $((low + 1000)) ]; then
    high="$eph"
  fi
  for _ in $(seq 1 200); do
    p=$((low + RANDOM % (high - low)))
    if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then echo "$p"; return 0; fi
  done
  return 1
}

# qv_demo_profiles <bin> <database data folder> <http port>: the profiles file scripts/run
# writes, a selected "Demo" profile with every key the profile chooser saves (so it saves as
# it stands): the program's defaults, its picture folder beside the executable in <bin>, the
# local database's folder and the demo analysis server.
qv_demo_profiles() {
  local bin="$1" data="$2" port="$3"
  printf '[Profiles]\r\nDemo=\r\n\r\n[SEL_PROFILE]\r\nSELECTED=Demo\r\n\r\n[Demo]\r\n'
  printf '%s\r\n' "Nome=Demo" "Lingua=ITA" "IB_Ip=127.0.0.1" "VT_Ip=127.0.0.1" "IB_Port=7496" \
    "T3_Ip=127.0.0.1" "T3_HTTPPort=8333" "T3_TCPPort=5333" "T3_OpenText=OPEN 10.1" "FormStyle=MDI" \
    "PathImg=$bin/QVImgDef/" "PathDBMySQL=$data/qvdb/" "BaseHttp=/127.0.0.1:$port/"
}

# qv_wait_http <port> <pid>: waits until the HTTP server of process <pid> answers on
# 127.0.0.1:<port>; fails when the process ends or after about a minute.
qv_wait_http() {
  local port="$1" pid="$2"
  for _ in $(seq 1 120); do
    python3 -c "import urllib.request as u; u.urlopen('http://127.0.0.1:$port/', timeout=2).read(1)" 2>/dev/null &&
      return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}

# Debian installs the server's programs in /usr/sbin, which is not on a user's PATH.
qv_db_bin() { command -v "$1" || echo "/usr/sbin/$1"; }

# The scripts administer their servers over the Unix socket as the account the data
# folder was created for (unix_socket authentication: no password, no TCP login).
qv_db_admin() { id -un; }

# qv_db_init <data dir>: creates a private MariaDB data folder (once).
qv_db_init() {
  local data="$1"
  [ -d "$data/mysql" ] && return 0
  mkdir -p "$data"
  "$(qv_db_bin mariadb-install-db)" --no-defaults --datadir="$data" --user="$(qv_db_admin)" \
    --skip-test-db --lower-case-table-names=1 >"$data.install.log" 2>&1 ||
    { cat "$data.install.log" >&2; qv_log "creating $data failed; see $data.install.log"; return 1; }
}

# qv_db_start <data dir> <socket> <port>: starts mariadbd unless it answers already.
# Its own output goes to <data dir>.start.log, the server's log to <data dir>/mariadbd.err.
qv_db_start() {
  local data="$1" sock="$2" port="$3" log="$1.start.log"
  if qv_db_ping "$sock"; then qv_db_secure "$sock"; return 0; fi
  # The tests' throwaway server (QV_DB_THROWAWAY=1) need not survive a power cut: no syncs
  # to disk. A killed server still loses nothing that was committed.
  local throwaway=()
  [ "${QV_DB_THROWAWAY:-}" = 1 ] && throwaway=(--innodb-flush-method=nosync --innodb-doublewrite=0)
  "$(qv_db_bin mariadbd)" --no-defaults --datadir="$data" --socket="$sock" --port="$port" \
    --bind-address=127.0.0.1 --user="$(qv_db_admin)" --lower-case-table-names=1 \
    --pid-file="$data/mariadbd.pid" --log-error="$data/mariadbd.err" \
    --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 \
    --max-connections=500 --skip-name-resolve ${throwaway[@]+"${throwaway[@]}"} >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 1 120); do
    if qv_db_ping "$sock"; then qv_db_secure "$sock"; return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  qv_log "MariaDB did not start; see $log and $data/mariadbd.err"
  tail -n 20 "$log" "$data/mariadbd.err" >&2 2>/dev/null || true
  return 1
}

# Answers on the socket (ping succeeds even when the login is refused).
qv_db_ping() {
  [ -S "$1" ] && mariadb-admin --no-defaults --socket="$1" --connect-timeout=2 ping >/dev/null 2>&1
}

# Data folders made by earlier versions of these scripts let root in without a password
# (also over TCP): they get the socket login of the admin account and lose those accounts.
qv_db_secure() {
  local sock="$1" me login
  me="$(qv_db_admin)"
  login=(-u"$me")
  if ! mariadb --no-defaults --socket="$sock" "${login[@]}" -e 'SELECT 1' >/dev/null 2>&1; then
    login=(-uroot --password=)
    mariadb --no-defaults --socket="$sock" "${login[@]}" -e 'SELECT 1' >/dev/null 2>&1 || {
      qv_log "cannot log in to the MariaDB on $sock as $me over the socket"
      return 1
    }
  fi
  local open
  open="$(mariadb --no-defaults --socket="$sock" "${login[@]}" -N -e "SELECT Host FROM mysql.global_priv
    WHERE User='root' AND (Host<>'localhost' OR JSON_VALUE(Priv,'$.authentication_string')='')")"
  [ -z "$open" ] && return 0
  qv_log "MariaDB on $sock: socket login for $me, no passwordless root"
  local sql="" host
  [ "$me" = root ] || sql="CREATE USER IF NOT EXISTS '$me'@'localhost' IDENTIFIED VIA unix_socket;
GRANT ALL ON *.* TO '$me'@'localhost' WITH GRANT OPTION;"
  while read -r host; do
    [ "$host" = localhost ] || sql+=" DROP USER 'root'@'$host';"
  done <<<"$open"
  sql+=" ALTER USER 'root'@'localhost' IDENTIFIED VIA unix_socket;"
  mariadb --no-defaults --socket="$sock" "${login[@]}" -e "$sql"
}

qv_db_stop() {
  local sock="$1"
  mariadb-admin --no-defaults --socket="$sock" -u"$(qv_db_admin)" shutdown >/dev/null 2>&1 || true
}

# qv_sql <socket> [mariadb args...] : runs SQL from stdin as the admin account.
qv_sql() {
  local sock="$1"; shift
  mariadb --no-defaults --socket="$sock" -u"$(qv_db_admin)" "$@"
}
