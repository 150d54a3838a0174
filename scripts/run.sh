#!/bin/sh
# Builds Quillon (set-up included) and starts it. When no gateway is configured for the program folder
# Quillon would use, it starts the gateway simulator on loopback instead, with a demo program folder
# (build/demo) that points at it; the demo gateway knows the login "demo" with the password "demo".
#
# QUILLON_DEMO_DIR puts the demo program folder elsewhere; QUILLON_RUN_SKIP_BUILD=1 starts what is built.
set -e
cd "$(dirname "$0")/.."
if [ "${QUILLON_RUN_SKIP_BUILD:-0}" != 1 ]; then
    sh scripts/build.sh
fi
root=$(pwd)
quillon="$root/build/app/quillon"

# The program folder Quillon will choose: $QUILLON_HOME, the program's own folder when it is portable,
# else the per-user folder.
if [ -n "$QUILLON_HOME" ]; then
    home="$QUILLON_HOME"
elif [ -e "$root/build/app/users.ini" ] || [ -e "$root/build/app/portable" ]; then
    home="$root/build/app"
else
    home="${XDG_DATA_HOME:-$HOME/.local/share}/quillon"
fi
if [ -f "$home/installation.ini" ] && grep -qi '^[[:space:]]*GatewayHost[[:space:]]*=[[:space:]]*[^[:space:]]' "$home/installation.ini"; then
    exec "$quillon" "$@"
fi

demo="${QUILLON_DEMO_DIR:-$root/build/demo}"
mkdir -p "$demo/site/marrownews" "$demo/waves"
# A demo already running keeps its simulator and its installation.ini: this start only brings that
# copy of Quillon forward.
exec 9>"$demo/run.lock"
if ! flock -n 9; then
    exec 9>&-
    QUILLON_HOME="$demo" exec "$quillon" "$@"
fi
# The shared files of a fresh installation; the demo user's own changes are kept.
for f in subjects.txt signs.txt substs.txt; do
    if [ -f "resources/$f" ] && [ ! -e "$demo/$f" ]; then cp "resources/$f" "$demo/$f"; fi
done
for f in resources/waves/*.wav; do
    if [ -f "$f" ] && [ ! -e "$demo/waves/$(basename "$f")" ]; then cp "$f" "$demo/waves/"; fi
done
printf '# Accounts of the demo gateway: login=password\ndemo=demo\n' >"$demo/accounts.txt"
# One profile, "demo", so that the program starts without asking (-m still shows the selection).
if [ ! -e "$demo/users.ini" ]; then
    mkdir -p "$demo/data" "$demo/Icons"
    printf '[demo]\r\ndatafolder=%s\r\nimagefile=%s\r\n' "$demo/data" "$demo/Icons" >"$demo/users.ini"
fi

log="$demo/gateway-sim.log"
: >"$log"
"$root/build/tools/gateway-sim/gateway-sim" --host 127.0.0.1 --port 0 --accounts "$demo/accounts.txt" \
    --site "$demo/site" --record "$demo/received.jsonl" >"$log" 2>&1 &
sim=$!
stop_sim() {
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
}
trap stop_sim EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The simulator prints its address once it listens.
port=""
tries=0
while [ -z "$port" ]; do
    port=$(sed -n 's|^gateway-sim listening on http://127\.0\.0\.1:\([0-9][0-9]*\).*|\1|p' "$log")
    if [ -z "$port" ]; then
        if ! kill -0 "$sim" 2>/dev/null || [ "$tries" -ge 100 ]; then
            echo "run.sh: the gateway simulator did not start:" >&2
            cat "$log" >&2
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.1
    fi
done

cat >"$demo/installation.ini" <<INI
; Written by scripts/run.sh: the demo gateway and web site on this machine.
[Installation]
GatewayHost=127.0.0.1
GatewayPort=$port
WebSiteHost=127.0.0.1
WebSitePort=$port
MakerAddress=http://127.0.0.1:$port/
ProgramAddress=http://127.0.0.1:$port/
INI

echo "Demo gateway on http://127.0.0.1:$port (login \"demo\", password \"demo\"); program folder $demo"
echo "Messages it receives are recorded in $demo/received.jsonl"
status=0
QUILLON_HOME="$demo" "$quillon" "$@" || status=$?
exit "$status"
