# Shared steps of scripts/run, scripts/test and scripts/bench. Sourced, not run.
set -euo pipefail

QV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QV_JOBS="${QV_JOBS:-$(nproc)}"

# Debian packages the project builds, runs and tests with.
QV_PACKAGES=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-multimedia-dev libqcustomplot-dev
  libmariadb-dev mariadb-server mariadb-client
  libcurl4-openssl-dev libgif-dev libxdo-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils fonts-dejavu-core
  python3-pyftpdlib python3-openssl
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

# A free TCP port on 127.0.0.1.
qv_free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 30000))
    if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then echo "$p"; return 0; fi
  done
  return 1
}

# qv_db_init <data dir>: creates a private MariaDB data folder (once).
qv_db_init() {
  local data="$1"
  [ -d "$data/mysql" ] && return 0
  mkdir -p "$data"
  mariadb-install-db --no-defaults --datadir="$data" --user="$(id -un)" \
    --auth-root-authentication-method=normal --skip-test-db \
    --lower-case-table-names=1 >"$data.install.log" 2>&1 ||
    { cat "$data.install.log" >&2; return 1; }
}

# qv_db_start <data dir> <socket> <port>: starts mariadbd unless it answers already.
qv_db_start() {
  local data="$1" sock="$2" port="$3"
  if mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then return 0; fi
  mariadbd --no-defaults --datadir="$data" --socket="$sock" --port="$port" \
    --bind-address=127.0.0.1 --user="$(id -un)" --lower-case-table-names=1 \
    --pid-file="$data/mariadbd.pid" --log-error="$data/mariadbd.err" \
    --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 \
    --max-connections=500 --skip-name-resolve >/dev/null 2>&1 &
  for _ in $(seq 1 120); do
    mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  qv_log "MariaDB did not start; see $data/mariadbd.err"
  tail -n 20 "$data/mariadbd.err" >&2 || true
  return 1
}

qv_db_stop() {
  local sock="$1"
  mariadb-admin --no-defaults --socket="$sock" -uroot shutdown >/dev/null 2>&1 || true
}

# qv_sql <socket> [mariadb args...] : runs SQL from stdin as root.
qv_sql() {
  local sock="$1"; shift
  mariadb --no-defaults --socket="$sock" -uroot "$@"
}
