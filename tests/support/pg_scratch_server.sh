#!/bin/sh
# A PostgreSQL 15 server of the tests' own, in a scratch folder.
#   pg_scratch_server.sh start DIR   makes the cluster in DIR, starts it on a Unix socket in
#                                    DIR and a free port, and prints the libpq keyword string
#                                    of its "postgres" database
#   pg_scratch_server.sh stop DIR    stops it
# The server listens on no network address. As root, it runs as the unprivileged user
# nobody (PostgreSQL refuses to run as root). Exits 77, with the reason, where no server can
# be run here.
set -eu
bin=${QAV1_PG_BIN:-/usr/lib/postgresql/15/bin}
action=${1:?start or stop}
dir=${2:?a scratch folder}

if [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "PostgreSQL 15 is not installed ($bin/initdb is missing): apt-get install postgresql" >&2
    exit 77
fi

as_owner() {
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}

case $action in
start)
    mkdir -p "$dir"
    if [ "$(id -u)" = 0 ]; then
        if ! command -v setpriv >/dev/null 2>&1 || ! id nobody >/dev/null 2>&1; then
            echo "running as root without setpriv or the user nobody, so PostgreSQL cannot be started" >&2
            exit 77
        fi
        chown nobody:nogroup "$dir"
    fi
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    if ! as_owner "$bin/initdb" -D "$dir/data" -A trust -U qav1 -E UTF8 --locale=C.UTF-8 --no-sync \
            >"$dir/initdb.log" 2>&1; then
        cat "$dir/initdb.log" >&2
        exit 1
    fi
    if ! as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
            -o "-c listen_addresses='' -k $dir -p $port -c fsync=off -c max_connections=40" start >/dev/null; then
        cat "$dir/server.log" >&2
        exit 1
    fi
    echo "host=$dir port=$port user=qav1 dbname=postgres"
    ;;
stop)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    ;;
*)
    echo "start or stop, not $action" >&2
    exit 2
    ;;
esac
