# Sourced by the InfluxDB tests: starts Debian's influxd on a scratch folder and free
# ports, every listening port named (the HTTP API, the meta service's RPC; the inputs stay
# off). Needs $work (the scratch folder) and $kiss_server (for --free-port); sets $api and
# $influxd_pid. start_influxd may be called again after stop_influxd: the same data.
influxd_pid=
api=

write_influxd_config() {
  local http_port rpc_port
  http_port=$("$kiss_server" --free-port)
  rpc_port=$("$kiss_server" --free-port)
  cat >"$work/influxdb.conf" <<CONF
reporting-disabled = true
bind-address = "127.0.0.1:$rpc_port"
[meta]
  dir = "$work/meta"
[data]
  dir = "$work/data"
  wal-dir = "$work/wal"
  query-log-enabled = false
[monitor]
  store-enabled = false
# A write of a few thousand points may take more than the default 10 s on a busy machine;
# a write that times out is only partly stored.
[coordinator]
  write-timeout = "300s"
[http]
  bind-address = "127.0.0.1:$http_port"
  log-enabled = false
[ifql]
  enabled = false
  bind-address = "127.0.0.1:0"
[[graphite]]
  enabled = false
[[collectd]]
  enabled = false
[[opentsdb]]
  enabled = false
[[udp]]
  enabled = false
[logging]
  level = "warn"
CONF
  api="http://127.0.0.1:$http_port"
}

start_influxd() {
  [ -f "$work/influxdb.conf" ] || write_influxd_config
  influxd -config "$work/influxdb.conf" >>"$work/influxd.log" 2>&1 &
  influxd_pid=$!
  for _ in $(seq 600); do
    curl -fs -o /dev/null "$api/ping" && return 0
    kill -0 "$influxd_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "influxd did not start: $(tail -5 "$work/influxd.log")" >&2
  exit 1
}

stop_influxd() {
  [ -n "$influxd_pid" ] || return 0
  kill "$influxd_pid" 2>/dev/null
  wait "$influxd_pid" 2>/dev/null
  influxd_pid=
}
