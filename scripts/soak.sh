#!/usr/bin/env bash
# Soak run: the program under Xvfb with twm, driven for a while through
# opening, editing, restructuring and saving HTML documents, running SQL on
# SQLite and on a throwaway PostgreSQL cluster, scanning a fixture folder tree
# in the disc catalogue, printing to PDF and closing windows. It samples the
# main process's resident memory and open file descriptors (WebEngine's helper
# processes are other processes and are not counted) after the first minute
# and at the end, prints them with their ratios, and exits 1 when either grew
# by more than 10 %.
#
#   scripts/soak.sh [minutes, default 30]
#
# Environment: QUIB (the program, default build/bin/quib), SOAK_DISPLAY
# (default :57), SOAK_KEEP=1 keeps the work folder (logs, screenshots).
# Needs Xvfb, twm, xdotool, PostgreSQL's initdb/pg_ctl/psql and python3; run as
# root it installs what is missing (xvfb twm xdotool postgresql x11-apps).
# Not part of ./test.sh.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
# As root the run takes a mount namespace of its own: the fixture disc is a
# tmpfs mounted there, which the catalogue lists as a RAM drive, and nothing
# of it reaches the rest of the machine.
if [ "$(id -u)" = 0 ] && [ -z "${SOAK_IN_NAMESPACE:-}" ] && command -v unshare >/dev/null &&
    unshare -m --propagation private true 2>/dev/null; then
    SOAK_IN_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi
minutes=${1:-30}
quib=${QUIB:-$here/build/bin/quib}
display=${SOAK_DISPLAY:-:57}
limit=1.10

die() { echo "soak: $*" >&2; exit 2; }

[ -x "$quib" ] || die "no program at $quib (build it first)"

pgbin=""
find_pg() {
    for dir in $(dirname "$(command -v initdb 2>/dev/null || echo /nonexistent/x)") \
        /usr/lib/postgresql/*/bin; do
        if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ] && [ -x "$dir/postgres" ]; then
            pgbin=$dir
            return 0
        fi
    done
    return 1
}

missing=()
for tool in Xvfb twm xdotool python3; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
find_pg || missing+=(postgresql)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        echo "soak: installing xvfb twm xdotool postgresql (missing: ${missing[*]})"
        apt-get install -y --no-install-recommends xvfb twm xdotool postgresql python3 \
            >/dev/null || die "apt-get install failed"
        find_pg || die "PostgreSQL server binaries not found"
    else
        die "missing: ${missing[*]} (Debian: xvfb twm xdotool postgresql python3)"
    fi
fi
psql=$pgbin/psql
[ -x "$psql" ] || psql=$(command -v psql) || die "psql not found"

work=$(mktemp -d /tmp/quib-soak-XXXXXX)
chmod 755 "$work"
pids=()
pg_running=0
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    sleep 1
    for pid in "${pids[@]}"; do
        kill -9 "$pid" 2>/dev/null
    done
    [ "${disc_mounted:-0}" = 1 ] && umount "$work/disc" 2>/dev/null
    if [ $pg_running = 1 ]; then
        as_pg "$pgbin/pg_ctl" -D "$work/pg" -m immediate stop >/dev/null 2>&1
    fi
    if [ "${SOAK_KEEP:-0}" = 1 ]; then
        echo "soak: work folder kept: $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# PostgreSQL refuses to run as root: the cluster belongs to "postgres" then.
as_pg() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# --- the throwaway PostgreSQL cluster and the SQLite file -------------------
pgport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/pg" "$work/pgsock"
[ "$(id -u)" = 0 ] && chown postgres "$work/pg" "$work/pgsock"
as_pg "$pgbin/initdb" -D "$work/pg" -U quib --auth=trust -E UTF8 --locale=C.UTF-8 \
    >"$work/initdb.log" 2>&1 || die "initdb failed: $(tail -3 "$work/initdb.log")"
as_pg "$pgbin/pg_ctl" -D "$work/pg" -w -l "$work/pg/server.log" \
    -o "-p $pgport -k $work/pgsock -c listen_addresses=127.0.0.1" start >/dev/null ||
    die "PostgreSQL did not start"
pg_running=1
"$psql" -h 127.0.0.1 -p "$pgport" -U quib -d postgres -qc "create database soak" ||
    die "createdb failed"
"$psql" -h 127.0.0.1 -p "$pgport" -U quib -d soak -q >/dev/null <<'SQL' || die "PostgreSQL table failed"
create table tetel (id integer primary key, nev varchar(40), osszeg numeric(12,2));
insert into tetel select g, 'Tétel ' || g, g * 1.5 from generate_series(1, 5000) g;
SQL
python3 - "$work/soak.sqlite" <<'PY' || die "SQLite file failed"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("create table tetel (id integer primary key, nev varchar(40), osszeg numeric(12,2))")
db.executemany("insert into tetel values (?, ?, ?)",
               [(i, "Tétel %d" % i, i * 1.5) for i in range(1, 5001)])
db.commit()
PY

# --- the program's folders: aliases, session files, documents, a disc -------
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_RUNTIME_DIR=$work/run DISPLAY=$display
mkdir -p "$HOME/Documents" "$XDG_CONFIG_HOME/quib" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" \
    "$work/docs" "$work/disc"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_CONFIG_HOME/quib/dbengine.cfg" <<EOF
[SoakLite]
DRIVER=QSQLITE
DATABASE NAME=$work/soak.sqlite

[SoakPg]
DRIVER=QPSQL
SERVER NAME=127.0.0.1
PORT=$pgport
DATABASE NAME=soak
USER NAME=quib
EOF
# A session file: the alias, a query shown again on opening and a page of SQL.
session() {
    printf '%s\r\n' Alias "$1" "" 1 "select id, nev, osszeg from tetel order by id" 0 1 \
        1 "" 0 "soak" 2 "update tetel set osszeg = osszeg + 1 where id % 97 = 0;" \
        "select count(*), sum(osszeg) from tetel" 1 0 0 >"$2"
}
session SoakLite "$work/docs/lite.qbs"
session SoakPg "$work/docs/pg.qbs"
# The fixture disc: a folder tree of a few hundred files, on a tmpfs of its
# own where the run may mount one.
disc_mounted=0
if [ -n "${SOAK_IN_NAMESPACE:-}" ] && mount -t tmpfs -o size=16m soakdisc "$work/disc"; then
    disc_mounted=1
fi
for d in $(seq 1 12); do
    mkdir -p "$work/disc/mappa$d/al$((d % 3))"
    for f in $(seq 1 25); do
        echo "fájl $d/$f" >"$work/disc/mappa$d/al$((d % 3))/f$f.txt"
    done
done

html_document() {
    {
        echo "<html><head><title>Soak $1</title></head><body>"
        for i in $(seq 1 150); do
            echo "<table><tr><td>sor $i</td><td><b>árvíztűrő</b></td></tr></table><p>bekezdés $i"
        done
        echo "</body></html>"
    } >"$2"
}

# --- the display and the program ----------------------------------------------
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.2
done
twm >"$work/twm.log" 2>&1 &
pids+=($!)
sleep 1

"$quib" >"$work/quib.log" 2>&1 &
quib_pid=$!
pids+=($quib_pid)
main=""
for _ in $(seq 1 100); do
    main=$(xdotool search --onlyvisible --pid "$quib_pid" --name 'Quib' 2>/dev/null | head -1)
    [ -n "$main" ] && break
    sleep 0.3
done
[ -n "$main" ] || die "the main window did not appear"
xdotool windowactivate "$main" 2>/dev/null
xdotool windowsize "$main" 1500 950 windowmove "$main" 20 20

alive() { kill -0 "$quib_pid" 2>/dev/null || die "the program ended (see $work/quib.log)"; }

# The program's visible top-level windows other than the main window: its
# message boxes and dialogs.
# The program's visible top-level windows other than the main window: its
# message boxes and dialogs.
dialogs() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$quib_pid" --name '.+' 2>/dev/null); do
        [ "$w" = "$main" ] || echo "$w"
    done
}

# Answers whatever box or dialog the last step opened with its default button,
# until none is left. A window still listed after three answers is one the
# program does not wait on (a hidden dialog the window system still calls
# viewable), and is passed over.
settle() {
    local tries=${1:-20}
    local -A answered=()
    for _ in $(seq 1 "$tries"); do
        alive
        sleep 0.3
        local box="" w
        for w in $(dialogs); do
            [ "${answered[$w]:-0}" -lt 3 ] && box=$w
        done
        [ -n "$box" ] || return 0
        answered[$box]=$((${answered[$box]:-0} + 1))
        shot dialog
        xdotool windowfocus --sync "$box" 2>/dev/null
        xdotool key --clearmodifiers Return
    done
}

shots=0
shot() {
    [ "${SOAK_SHOTS:-0}" = 1 ] || return 0
    shots=$((shots + 1))
    import -window root "$work/shot-$(printf %03d $shots)-$1.png" 2>/dev/null
}

key() {
    alive
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool key --clearmodifiers "$@"
    shot "$1"
    settle
}

# Hands a file to the running program as a second start does.
open_file() {
    alive
    timeout 30 "$quib" "$1" >>"$work/second.log" 2>&1
    sleep 1
    settle
}

sample() {
    local rss fds
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$quib_pid/status")
    fds=$(find "/proc/$quib_pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
    echo "$rss $fds"
}

cycle=0
one_cycle() {
    cycle=$((cycle + 1))
    local doc=$work/docs/lap$((cycle % 5)).html
    html_document "$cycle" "$doc"
    # Opening, editing, restructuring, saving, printing, closing.
    open_file "$doc"
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool type --delay 5 "<p>soak $cycle</p>"
    key ctrl+k
    sleep 1
    key ctrl+s
    # The print goes to the PDF named in the print dialog; the old one goes
    # first, so that no overwrite question waits.
    rm -f "$HOME/Documents/quib.pdf"
    key ctrl+p
    sleep 2
    settle
    key ctrl+F4
    # SQL on both servers: the session file's query and its page.
    for s in lite pg; do
        open_file "$work/docs/$s.qbs"
        sleep 1
        key F12
        sleep 1
        settle
        key ctrl+F4
    done
    # The fixture disc in the catalogue, every third cycle.
    if [ $((cycle % 3)) = 1 ]; then
        key F2
        sleep 1
        scan_disc
        key ctrl+F4
    fi
    settle
}

# The catalogue's "archive a disc" dialog (its toolbar button; the command
# has no key) on the fixture disc, the last drive of its list.
scans=0
scan_disc() {
    [ $disc_mounted = 1 ] || return 0
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool mousemove --window "$main" 464 31 click 1
    local box=""
    for _ in $(seq 1 10); do
        sleep 0.5
        box=$(for w in $(dialogs); do
            [ "$(xdotool getwindowname "$w")" = "Lemez archiválása" ] && echo "$w"
        done | head -1)
        [ -n "$box" ] && break
    done
    [ -n "$box" ] || return 0
    xdotool mousemove --window "$box" 130 100 click 1
    xdotool key --clearmodifiers End
    sleep 0.3
    xdotool key --clearmodifiers alt+i
    sleep 3
    shot scan
    scans=$((scans + 1))
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key --clearmodifiers alt+b
    settle
}

echo "soak: $minutes min on $display, PostgreSQL on port $pgport, work folder $work"
start=$(date +%s)
end=$((start + minutes * 60))
first=""
while [ "$(date +%s)" -lt "$end" ]; do
    one_cycle
    if [ -z "$first" ] && [ $(($(date +%s) - start)) -ge 60 ]; then
        first=$(sample)
        echo "soak: after the first minute (cycle $cycle): rss_kb fds = $first"
    fi
    if [ $((cycle % 10)) = 0 ]; then
        echo "soak: cycle $cycle, rss_kb fds = $(sample), $((($(date +%s) - start) / 60)) min"
    fi
done
[ -n "$first" ] || first=$(sample)
last=$(sample)
import -window root "$work/last.png" 2>/dev/null
read -r rss_start fds_start <<<"$first"
read -r rss_end fds_end <<<"$last"
rss_ratio=$(python3 -c "print(f'{$rss_end / $rss_start:.3f}')")
fds_ratio=$(python3 -c "print(f'{$fds_end / $fds_start:.3f}')")
echo "cycles: $cycle"
echo "disc_scans: $scans"
echo "rss_start_kb: $rss_start"
echo "rss_end_kb: $rss_end"
echo "rss_ratio: $rss_ratio"
echo "fds_start: $fds_start"
echo "fds_end: $fds_end"
echo "fds_ratio: $fds_ratio"
if python3 -c "import sys; sys.exit(0 if $rss_ratio <= $limit and $fds_ratio <= $limit else 1)"; then
    echo "soak: within 10 %"
    exit 0
fi
echo "soak: grew by more than 10 %"
exit 1
