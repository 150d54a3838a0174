#!/bin/sh
# Builds Quillon (set-up included) and starts it. When no gateway is configured for the program folder
# Quillon would use, it starts the gateway simulator on loopback instead, with a demo program folder
# (build/demo) that points at it; the demo gateway knows the login "demo" with the password "demo".
#
# QUILLON_DEMO_DIR puts the demo program folder elsewhere; QUILLON_RUN_SKIP_BUILD=1 starts what is built;
# QUILLON_DEMO_MODEM=1 also starts the fake GSM modem and makes the route "Modem GSM" the current one.
# QUILLON_DEMO_DBUS=1 starts a D-Bus of the demo's own with a fake ModemManager (one registered modem,
# every report delivered) and a fake KDE Connect daemon (one paired phone), and gives it to Quillon as
# both its system and its session bus, for the routes "ModemManager" and "Telefono (KDE Connect)".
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
mkdir -p "$demo/site/marrownews" "$demo/waves" "$demo/help"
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
# The help pages (F1), as an installation's first start copies them.
for f in resources/help/*; do
    if [ -f "$f" ] && [ ! -e "$demo/help/$(basename "$f")" ]; then cp "$f" "$demo/help/"; fi
done
printf '# Accounts of the demo gateway: login=password\ndemo=demo\n' >"$demo/accounts.txt"
# One profile, "demo", so that the program starts without asking (-m still shows the selection).
if [ ! -e "$demo/users.ini" ]; then
    mkdir -p "$demo/data" "$demo/Icons"
    printf '[demo]\r\ndatafolder=%s\r\nimagefile=%s\r\n' "$demo/data" "$demo/Icons" >"$demo/users.ini"
fi

ini="$demo/installation.ini"
log="$demo/gateway-sim.log"
# The port of the last demo run, when it is free again: installation.ini then stays as it is.
last_port=$(sed -n 's/^[[:space:]]*[Gg][Aa][Tt][Ee][Ww][Aa][Yy][Pp][Oo][Rr][Tt][[:space:]]*=[[:space:]]*\([0-9][0-9]*\)[[:space:]]*$/\1/p' \
    "$ini" 2>/dev/null | head -n 1)
sim=""
tls_sim=""
modem=""
stop_sim() {
    for pid in $sim $tls_sim $modem $fake_mm $fake_kdc $demo_bus; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_sim EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts the simulator on the given port (0: any free one) and sets port once it listens; fails when
# the simulator ends first (the port is taken) or does not start in time.
start_sim() {
    : >"$log"
    "$root/build/tools/gateway-sim/gateway-sim" --host 127.0.0.1 --port "$1" --accounts "$demo/accounts.txt" \
        --site "$demo/site" --record "$demo/received.jsonl" >"$log" 2>&1 &
    sim=$!
    port=""
    tries=0
    while [ -z "$port" ]; do
        port=$(sed -n 's|^gateway-sim listening on http://127\.0\.0\.1:\([0-9][0-9]*\).*|\1|p' "$log")
        if [ -z "$port" ]; then
            if ! kill -0 "$sim" 2>/dev/null || [ "$tries" -ge 100 ]; then
                stop_sim
                sim=""
                return 1
            fi
            tries=$((tries + 1))
            sleep 0.1
        fi
    done
}
if [ -z "$last_port" ] || ! start_sim "$last_port"; then
    if ! start_sim 0; then
        echo "run.sh: the gateway simulator did not start:" >&2
        cat "$log" >&2
        exit 1
    fi
fi

# The web SMS services of the demo: a second simulator serves the three common shapes over HTTPS,
# with an authority made for it (Quillon trusts it through each description's ca_file). The demo's
# own descriptions in gestori/ are written anew each run, with the port of this one.
tls_log="$demo/gateway-sim-https.log"
: >"$tls_log"
"$root/build/tools/gateway-sim/gateway-sim" --host 127.0.0.1 --port 0 --accounts "$demo/accounts.txt" \
    --make-cert "$demo/tls" --record "$demo/received.jsonl" >"$tls_log" 2>&1 &
tls_sim=$!
tls_port=""
tries=0
while [ -z "$tls_port" ] && [ "$tries" -lt 100 ] && kill -0 "$tls_sim" 2>/dev/null; do
    tls_port=$(sed -n 's|^gateway-sim listening on https://127\.0\.0\.1:\([0-9][0-9]*\).*|\1|p' "$tls_log")
    [ -n "$tls_port" ] || { tries=$((tries + 1)); sleep 0.1; }
done
mkdir -p "$demo/gestori"
if [ -n "$tls_port" ]; then
    base="https://127.0.0.1:$tls_port"
    for example in resources/gestori/esempi/*.ini; do
        name=$(basename "$example")
        case "$name" in
            json-bearer.ini) page=/api/json/messages ;;
            modulo-basic.ini) page=/api/form/send ;;
            query-get.ini) page=/api/query/send ;;
            *) continue ;;
        esac
        # The example as it stands, named for the demo, its address on the simulator and its authority.
        sed -e "s|^name=Esempio|name=Demo|" -e "s|^url=.*|url=$base$page|" \
            -e "s|^;ca_file=.*||" -e "s|^\[service\]|[service]\nca_file=../tls/ca.pem|" \
            "$example" >"$demo/gestori/demo-$name.new"
        mv "$demo/gestori/demo-$name.new" "$demo/gestori/demo-$name"
    done
else
    echo "run.sh: the HTTPS simulator did not start; the demo offers the built-in gateway only" >&2
    cat "$tls_log" >&2
fi

# Sets keys of one section of an INI file and keeps every other line (comments, other keys, other
# sections) as it stands; an unchanged file is not rewritten. $1 the file, $2 the section, $3 the keys,
# one "Name=value" a line. New lines end as the file's first line does (CRLF for a file Quillon wrote;
# $4 "crlf" for a file that does not exist yet).
set_ini_keys() {
    [ -f "$1" ] || : >"$1"
    awk -v section="$2" -v settings="$3" -v eol_default="$4" '
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t\r]+$/, "", s); return s }
function add_missing(    i) {
    for (i = 1; i <= count; ++i)
        if (!(lower[i] in written)) {
            print name[i] "=" value[lower[i]] eol
            written[lower[i]] = 1
        }
}
BEGIN {
    eol = eol_default == "crlf" ? "\r" : ""
    count = split(settings, pair, "\n")
    for (i = 1; i <= count; ++i) {
        at = index(pair[i], "=")
        name[i] = substr(pair[i], 1, at - 1)
        lower[i] = tolower(name[i])
        value[lower[i]] = substr(pair[i], at + 1)
    }
}
NR == 1 { eol = $0 ~ /\r$/ ? "\r" : "" }
{
    line = trim($0)
    if (line ~ /^\[.*\]$/) {
        if (inside)
            add_missing()
        inside = tolower(trim(substr(line, 2, length(line) - 2))) == tolower(section)
        if (inside)
            seen = 1
        print
        next
    }
    if (inside && line !~ /^;/ && index(line, "=") > 1) {
        key = tolower(trim(substr(line, 1, index(line, "=") - 1)))
        if (key in value) {
            # The first line of a key is the one read; later ones would only mislead.
            if (!(key in written) && trim(substr(line, index(line, "=") + 1)) == value[key])
                print
            else if (!(key in written))
                print substr(line, 1, index(line, "=")) value[key] eol
            written[key] = 1
            next
        }
    }
    print
}
END {
    if (!seen)
        print "[" section "]" eol
    if (inside || !seen)
        add_missing()
}' "$1" >"$1.new"
    if cmp -s "$1.new" "$1"; then
        rm -f "$1.new"
    else
        mv "$1.new" "$1"
    fi
}

# The value of a key in one section of an INI file (the first line of it), without its quotes; empty
# when it is missing.
ini_value() {
    awk -v section="$2" -v wanted="$3" '
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t\r]+$/, "", s); return s }
{
    line = trim($0)
    if (line ~ /^\[.*\]$/) {
        inside = tolower(trim(substr(line, 2, length(line) - 2))) == tolower(section)
        next
    }
    if (inside && line !~ /^;/ && index(line, "=") > 1 &&
        tolower(trim(substr(line, 1, index(line, "=") - 1))) == tolower(wanted)) {
        value = trim(substr(line, index(line, "=") + 1))
        if (value ~ /^".*"$/)
            value = substr(value, 2, length(value) - 2)
        print value
        exit
    }
}' "$1" 2>/dev/null || true
}

# The demo's own keys point at the simulator; every other line of installation.ini (a SerialPorts
# line, comments, other sections) stays as the user left it, and an unchanged file is not rewritten.
if [ ! -f "$ini" ]; then
    printf '; Written by scripts/run.sh: the demo gateway and web site on this machine.\n[Installation]\n' >"$ini"
fi
set_ini_keys "$ini" Installation "GatewayHost=127.0.0.1
GatewayPort=$port
WebSiteHost=127.0.0.1
WebSitePort=$port
MakerAddress=http://127.0.0.1:$port/
ProgramAddress=http://127.0.0.1:$port/"

# QUILLON_DEMO_MODEM=1: the fake modem on a pseudo-terminal, and the route "Modem GSM" set up for it
# and made the one new messages take. The route the profile had before comes back with the next demo
# start without the switch, unless the user chose another one meanwhile.
options="$demo/data/options.ini"
before_modem="$demo/provider-before-modem"
modem_device=""
if [ "${QUILLON_DEMO_MODEM:-0}" = 1 ]; then
    modem_log="$demo/fake-phone.log"
    cat >"$demo/modem.txt" <<'SCRIPT'
# The demo's GSM modem (tools/fake-phone; "fake-phone --help" lists every line): a SIM without PIN,
# registered at once, echo on until ATE0 as a real modem; every part asking for a delivery report is
# reported delivered 2 seconds after the modem took it.
manufacturer=Demo
model=Modem GSM
echo=ate
operator=I Demo
signal=22,99
report=delivered after 2000 ms
SCRIPT
    : >"$modem_log"
    "$root/build/tools/fake-phone/fake-phone" --record "$demo/received-modem.jsonl" "$demo/modem.txt" \
        >"$modem_log" 2>&1 &
    modem=$!
    tries=0
    while [ -z "$modem_device" ] && [ "$tries" -lt 100 ] && kill -0 "$modem" 2>/dev/null; do
        # Only a device path goes into options.ini.
        modem_device=$(sed -n 's|^fake-phone listening on \(/dev/[A-Za-z0-9/._-]*\)$|\1|p' "$modem_log" | head -n 1)
        [ -n "$modem_device" ] || { tries=$((tries + 1)); sleep 0.1; }
    done
    if [ -n "$modem_device" ]; then
        mkdir -p "$demo/data"
        current=$(ini_value "$options" Defaults provider)
        if [ "$current" != "Modem GSM" ] && [ ! -e "$before_modem" ]; then
            printf '%s\n' "$current" >"$before_modem"
        fi
        set_ini_keys "$options" "Modem GSM" "Device=$modem_device
DeliveryReports=1" crlf
        set_ini_keys "$options" Defaults 'provider="Modem GSM"' crlf
    else
        echo "run.sh: the fake modem did not start; the demo goes on without it" >&2
        cat "$modem_log" >&2
        kill "$modem" 2>/dev/null || true
        wait "$modem" 2>/dev/null || true
        modem=""
    fi
elif [ -e "$before_modem" ]; then
    if [ "$(ini_value "$options" Defaults provider)" = "Modem GSM" ]; then
        set_ini_keys "$options" Defaults "provider=\"$(head -n 1 "$before_modem")\"" crlf
    fi
    rm -f "$before_modem"
fi

echo "Demo gateway on http://127.0.0.1:$port (login \"demo\", password \"demo\"); program folder $demo"
if [ -n "$tls_port" ]; then
    echo "Demo web SMS services on https://127.0.0.1:$tls_port (\"Demo JSON\", \"Demo modulo\", \"Demo GET\" in Configura > Opzioni > Invio; login \"demo\", password \"demo\")"
fi
echo "Messages they receive are recorded in $demo/received.jsonl"
if [ -n "$modem_device" ]; then
    echo "Demo GSM modem on $modem_device (\"Modem GSM\", the route of new messages; no PIN; delivery reports after 2 s); the messages it takes are recorded in $demo/received-modem.jsonl"
fi
if [ "${QUILLON_DEMO_DBUS:-0}" = 1 ]; then
    bus_info=$(dbus-daemon --session --print-address=1 --print-pid=1 --fork 2>/dev/null || true)
    demo_bus_address=$(printf '%s\n' "$bus_info" | sed -n 1p)
    demo_bus=$(printf '%s\n' "$bus_info" | sed -n 2p)
    if [ -n "$demo_bus_address" ]; then
        "$root/build/tools/fake-modem-manager/fake-modem-manager" --bus "$demo_bus_address" --deliver 0 \
            >"$demo/fake-modem-manager.log" 2>&1 &
        fake_mm=$!
        "$root/build/tools/fake-kdeconnect/fake-kdeconnect" --address "$demo_bus_address" --name "Telefono demo" \
            >"$demo/fake-kdeconnect.log" 2>&1 &
        fake_kdc=$!
        export DBUS_SESSION_BUS_ADDRESS="$demo_bus_address" DBUS_SYSTEM_BUS_ADDRESS="$demo_bus_address"
        echo "Demo D-Bus at $demo_bus_address: \"ModemManager\" and \"Telefono (KDE Connect)\" in Configura > Opzioni > Invio; what they take is in $demo/fake-modem-manager.log and $demo/fake-kdeconnect.log"
    else
        echo "run.sh: dbus-daemon did not start; the demo goes on without ModemManager and KDE Connect" >&2
    fi
fi
status=0
QUILLON_HOME="$demo" "$quillon" "$@" || status=$?
exit "$status"
