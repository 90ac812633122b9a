#!/bin/bash
# Runs the local Firebird 3 server the server tests connect to ("localhost:/path").
#   tools/fbserver.sh start    set the SYSDBA password, start the server, wait for its port
#   tools/fbserver.sh stop     stop the server started here and wait for it to go
#   tools/fbserver.sh status   exit 0 when it is running and answering, 1 otherwise
# It installs nothing: the server package must already be there. No service
# manager is used, so it works inside a container; the server runs as the
# package's own "firebird" user when started by root.
set -u

FB_GUARD=${FB_GUARD:-/usr/sbin/fbguard}
FB_ISQL=${FB_ISQL:-/usr/bin/isql-fb}
FB_SECURITY=${FB_SECURITY:-/var/lib/firebird/3.0/system/security3.fdb}
FB_PORT=${FB_PORT:-3050}
FB_USER=${FB_USER:-firebird}
STATE_DIR=${FBSERVER_STATE_DIR:-/tmp/salvora-fbserver}
PIDFILE=$STATE_DIR/firebird.pid
LOGFILE=$STATE_DIR/firebird.log
# The program's default database login.
SYSDBA_PASSWORD=${SYSDBA_PASSWORD:-quolvinbe}

die() { echo "fbserver: $*" >&2; exit 2; }

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$FB_PORT") 2>/dev/null; }

pid_alive() {
    [ -f "$PIDFILE" ] || return 1
    local pid
    pid=$(cat "$PIDFILE" 2>/dev/null) || return 1
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

# Runs a command as the server's user (when we are root and that user exists).
as_server_user() {
    if [ "$(id -u)" = 0 ] && id "$FB_USER" >/dev/null 2>&1; then
        setpriv --reuid="$FB_USER" --regid="$FB_USER" --init-groups -- "$@"
    else
        "$@"
    fi
}

set_password() {
    # Through the embedded engine, before the server holds the security database.
    printf "create or alter user SYSDBA password '%s';\ncommit;\n" "$SYSDBA_PASSWORD" |
        as_server_user "$FB_ISQL" -q -user SYSDBA "$FB_SECURITY" >>"$LOGFILE" 2>&1
}

start() {
    [ -x "$FB_GUARD" ] || die "$FB_GUARD not found (install the firebird3.0-server package)"
    [ -x "$FB_ISQL" ] || die "isql-fb not found (install the firebird3.0-utils package)"
    [ -f "$FB_SECURITY" ] || die "security database $FB_SECURITY not found"
    mkdir -p "$STATE_DIR"
    if pid_alive && port_open; then
        echo "fbserver: already running (pid $(cat "$PIDFILE"))"
        return 0
    fi
    port_open && die "port $FB_PORT is taken by another process"
    : >"$LOGFILE"
    [ "$(id -u)" = 0 ] && chmod 0777 "$STATE_DIR" 2>/dev/null
    set_password || die "could not set the SYSDBA password (see $LOGFILE)"
    rm -f "$PIDFILE"
    # The guardian starts the server once (no restarts: the tests stop it on
    # purpose) and writes the server's own pid.
    as_server_user "$FB_GUARD" -onetime -daemon -pidfile "$PIDFILE" >>"$LOGFILE" 2>&1 </dev/null
    for _ in $(seq 1 100); do
        if port_open; then
            echo "fbserver: running (pid $(cat "$PIDFILE"))"
            return 0
        fi
        pid_alive || break
        sleep 0.1
    done
    stop >/dev/null 2>&1
    die "server did not start (see $LOGFILE)"
}

stop() {
    if ! pid_alive; then
        rm -f "$PIDFILE"
        echo "fbserver: not running"
        return 0
    fi
    local pid
    pid=$(cat "$PIDFILE")
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        sleep 0.2
    fi
    rm -f "$PIDFILE"
    echo "fbserver: stopped"
}

status() {
    if pid_alive && port_open; then
        echo "fbserver: running (pid $(cat "$PIDFILE"))"
        return 0
    fi
    echo "fbserver: not running"
    return 1
}

case "${1:-}" in
    start) start ;;
    stop) stop ;;
    status) status ;;
    *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
