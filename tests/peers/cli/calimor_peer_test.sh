#!/usr/bin/env bash
# calimor on an SMB network of Samba peers. The account is typed on a terminal (a pseudo-terminal
# that `script` gives), as an administrator without a Kerberos ticket would.
# Usage: calimor_peer_test.sh CALIMOR
set -u
tool="$1"
# shellcheck disable=SC1090
. "$CALIMOR_PEERS_ENV"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CALIMOR_PROFILE="$work/profile"
export KRB5CCNAME="FILE:$work/no-ticket"
config="$CALIMOR_PROFILE/Ostrel/Calimor/Config"
mkdir -p "$config"
printf '<Backend> smb\r\n<Domain> %s\r\n<ConnectTimeout> 5\r\n<CallTimeout> 30\r\n' "$PEERS_DOMAIN" >"$config/network.ini"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# calimor ARGUMENTS... on a terminal where the account is typed (the terminal echoes what is
# typed ahead of the prompts); what calimor prints in $work/out, the terminal in $work/terminal.
on_terminal() {
    local want="$1"
    shift
    local command="$tool"
    for a in "$@"; do command+=" $(printf '%q' "$a")"; done
    command+=" >$(printf '%q' "$work/out"); echo \"exit=\$?\""
    printf '%s\\%s\n%s\n' "$PEERS_DOMAIN" "$PEERS_USER" "$(cat "$PEERS_PASSWORD_FILE")" |
        script -qec "$command" /dev/null | tr -d '\r' >"$work/terminal"
    grep -q "exit=$want\$" "$work/terminal" || { fail "calimor $*: expected exit $want"; cat "$work/terminal" "$work/out"; }
    grep -qF "Password: " "$work/terminal" || fail "calimor $*: the password was not asked"
    if grep -qrF "$(cat "$PEERS_PASSWORD_FILE")" "$work/out" "$CALIMOR_PROFILE"; then
        fail "the password was printed or stored"
    fi
}
net_value() {  # net_value NAME: what Samba's own client reads of the print key's value NAME
    net -s "$PEERS_CLIENT_CONF" rpc registry getvalue 'HKLM\System\CurrentControlSet\Control\Print' "$1" \
        -S "$PEER1_ADDRESS" -A "$PEERS_AUTH_FILE" 2>&1 | sed -n 's/^ *Value *= *//p'
}

on_terminal 0 apply --action 386 --value 4242 --computers "$PEER1_ADDRESS"
grep -q "^ok	$PEER1_ADDRESS	203	386	" "$work/out" || fail "apply: no ok line"
[ "$(net_value FastPrintWaitTimeout)" = 4242 ] || fail "apply: Samba reads '$(net_value FastPrintWaitTimeout)'"

on_terminal 0 check --action 386 --computers "$PEER1_ADDRESS" --json
grep -q '"state":"4242"' "$work/out" || fail "check: $(cat "$work/out")"

log=$(ls "$config"/Log/*.csv | head -1)
on_terminal 0 restore --log "$log" --all
[ -z "$(net_value FastPrintWaitTimeout)" ] || fail "restore: the value is still there"

# Without a terminal nobody can be asked: the lines fail, nothing hangs.
setsid -w "$tool" apply --action 386 --value 7 --computers "$PEER1_ADDRESS" </dev/null >"$work/out" 2>&1 &
pid=$!
( sleep 120; kill "$pid" 2>/dev/null ) &
watchdog=$!
wait "$pid"
status=$?
kill "$watchdog" 2>/dev/null
[ "$status" = 1 ] || { fail "apply without a terminal: exit $status"; cat "$work/out"; }

echo "$failures failure(s)"
[ "$failures" = 0 ]
