#!/usr/bin/env bash
# `quendrel-cli fetch` against `curl -o`, the same 100 MB file from the same
# local nginx over HTTPS in the same run (part of `make bench`, started by
# report.sh).
# Usage: bench/fetch-bench.sh <build directory> <work directory> [runs, default 5]
#
# nginx serves a file of 100 MB of plain text on 127.0.0.1 with a
# certificate of an authority made on the spot. Each run of quendrel-cli
# starts with an empty cache, so that the whole file moves every time (and
# is checked, put in place and recorded); curl writes it to a file. The
# table gives the medians of wall time and of peak resident memory
# (child_usage).
set -euo pipefail

if (($# < 2 || $# > 3)); then
  echo "usage: $0 <build directory> <work directory> [runs]" >&2
  exit 2
fi
build=$1
work=$2
runs=${3:-5}
cli=$build/bin/quendrel-cli
usage=$build/bin/child_usage
for tool in nginx openssl curl; do
  if ! command -v "$tool" >/dev/null; then
    echo "fetch: $tool is missing (bash scripts/install-deps.sh bench); skipped"
    exit 0
  fi
done

. "$(dirname "$0")/measure-lib.sh"

site=$work/fetch-site
mkdir -p "$site/root"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$site/ca.key" -out "$site/ca.pem" -days 2 \
  -subj "/CN=Quendrel bench authority" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$site/server.key" -out "$site/server.csr" \
  -subj "/CN=127.0.0.1" 2>/dev/null
echo "subjectAltName=IP:127.0.0.1" >"$site/server.ext"
openssl x509 -req -in "$site/server.csr" -CA "$site/ca.pem" -CAkey "$site/ca.key" -CAcreateserial \
  -out "$site/server.pem" -days 2 -extfile "$site/server.ext" 2>/dev/null
head -c 100000000 < <(yes '192.0.2.0/24') >"$site/root/big.txt"

port=$((20000 + RANDOM % 20000))
cat >"$site/nginx.conf" <<CONF
daemon off;
master_process off;
pid $site/nginx.pid;
error_log $site/error.log;
events { worker_connections 16; }
http {
  access_log off;
  client_body_temp_path $site/body;
  proxy_temp_path $site/proxy;
  fastcgi_temp_path $site/fastcgi;
  uwsgi_temp_path $site/uwsgi;
  scgi_temp_path $site/scgi;
  sendfile on;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $site/server.pem;
    ssl_certificate_key $site/server.key;
    root $site/root;
  }
}
CONF
nginx -e "$site/error.log" -p "$site" -c "$site/nginx.conf" &
nginx_pid=$!
trap 'kill "$nginx_pid" 2>/dev/null; wait "$nginx_pid" 2>/dev/null || true' EXIT
url=https://127.0.0.1:$port/big.txt
for ((i = 0; i < 100; i++)); do
  curl -fsS --cacert "$site/ca.pem" -o /dev/null -r 0-0 "$url" 2>/dev/null && break
  sleep 0.1
done

# The two programs in turn, so that a change of load touches both alike.
: >"$work/fetch-walls-q" ; : >"$work/fetch-mems-q"; : >"$work/fetch-walls-c"; : >"$work/fetch-mems-c"
for ((i = 0; i < runs; i++)); do
  rm -rf "$site/cache"
  XDG_CACHE_HOME=$site/cache "$usage" "$work/fetch.out" "$cli" fetch --ca-file "$site/ca.pem" "$url" >"$work/usage"
  awk '{ print $1 }' "$work/usage" >>"$work/fetch-walls-q"
  awk '{ print $3 }' "$work/usage" >>"$work/fetch-mems-q"
  cmp -s "$(cat "$work/fetch.out")" "$site/root/big.txt" || { echo "fetch: quendrel-cli's file differs" >&2; exit 1; }
  "$usage" /dev/null curl -fsS --cacert "$site/ca.pem" -o "$site/curl.out" "$url" >"$work/usage"
  awk '{ print $1 }' "$work/usage" >>"$work/fetch-walls-c"
  awk '{ print $3 }' "$work/usage" >>"$work/fetch-mems-c"
  cmp -s "$site/curl.out" "$site/root/big.txt" || { echo "fetch: curl's file differs" >&2; exit 1; }
done
q_wall=$(median <"$work/fetch-walls-q")
q_mem=$(median <"$work/fetch-mems-q")
c_wall=$(median <"$work/fetch-walls-c")
c_mem=$(median <"$work/fetch-mems-c")

echo
echo "| fetch, 100 MB over HTTPS from a local nginx, median of $runs | quendrel-cli fetch | curl -o | ratio | target |"
echo "|---|---:|---:|---:|---|"
row "wall time" "$q_wall" "$c_wall" 1.1 s
row "peak memory" "$q_mem" "$c_mem" 1.2 MiB
