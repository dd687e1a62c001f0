#!/usr/bin/env bash
# The calimor program on a temporary lab and profile, checked with the lab's registry query.
# Usage: calimor_test.sh CALIMOR CALIMOR_LAB
set -u
tool="$1"
labtool="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lab="$work/lab.db"
export CALIMOR_PROFILE="$work/profile"
config="$CALIMOR_PROFILE/Ostrel/Calimor/Config"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
run() {  # run DESCRIPTION EXPECTED_STATUS ARGUMENTS...: calimor with the arguments
    local what="$1" want="$2"
    shift 2
    "$tool" "$@" >"$work/out" 2>"$work/err" </dev/null
    local got=$?
    if [ "$got" != "$want" ]; then
        fail "$what: exit $got, expected $want"
        cat "$work/out" "$work/err"
    fi
}
has() {  # has DESCRIPTION FILE TEXT
    grep -qF -- "$3" "$2" || { fail "$1: lacks '$3'"; cat "$2"; }
}
lines() {  # lines DESCRIPTION FILE COUNT
    local n
    n=$(wc -l <"$2")
    [ "$n" = "$3" ] || { fail "$1: $n lines, expected $3"; cat "$2"; }
}
# The data of a value, as the lab's registry query prints it; empty when absent.
value() {  # value COMPUTER KEY NAME
    "$labtool" --lab "$lab" reg query "$1" "$2" 2>/dev/null |
        awk -v name="$3" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
expect_value() {  # expect_value DESCRIPTION COMPUTER KEY NAME DATA
    local got
    got=$(value "$2" "$3" "$4")
    [ "$got" = "$5" ] || fail "$1: $2 $4 is '$got', expected '$5'"
}
log_file() { ls "$config"/Log/*.csv 2>/dev/null | head -1; }

"$labtool" --lab "$lab" init --demo --local TESTHOST >/dev/null || { echo "no lab"; exit 1; }
mkdir -p "$config"
printf '<Backend> lab\r\n<Lab> %s\r\n' "$lab" >"$config/network.ini"

USB='HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\StorageDevicePolicies'
WU='HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Microsoft\Windows\WindowsUpdate'
AU="$WU\\AU"

# --- usage and bad input: exit 2, a message naming what is wrong, nothing run or logged ---------
run "no command" 2
run "unknown command" 2 frobnicate
has "unknown command" "$work/err" "frobnicate"
run "help" 0 --help
has "help" "$work/out" "EXIT STATUS"
for command in apply check restore actions; do
    run "help of $command" 0 "$command" --help
    has "help of $command" "$work/out" "calimor $command"
done
run "unknown option" 2 apply --action 100 --computers WS-XP01 --colour red
has "unknown option" "$work/err" "--colour"
run "unknown action" 2 apply --action 99999 --computers WS-XP01
has "unknown action" "$work/err" "99999"
run "a theme is no action" 2 apply --action 5 --computers WS-XP01
run "no computers" 2 apply --action 100
run "both action and selection" 2 apply --action 100 --selection "$work/none.fso" --computers WS-XP01
run "bad enable value" 2 apply --action 100 --value maybe --computers WS-XP01
has "bad enable value" "$work/err" "Enable, Disable or Not configured"
run "number above the range" 2 apply --action 367 --value 23 --computers WS-XP01
has "number above the range" "$work/err" "between 1 and 22"
run "number below the range" 2 apply --action 367 --value 0 --computers WS-XP01
run "not a number" 2 apply --action 367 --value 1x --computers WS-XP01
run "number without a value" 2 apply --action 367 --computers WS-XP01
run "unknown list item" 2 apply --action 376 --value Someday --computers WS-XP01
has "unknown list item" "$work/err" "Every day, Sunday"
run "unreadable computer list" 2 apply --action 100 --computers @"$work/none.sta"
has "unreadable computer list" "$work/err" "none.sta"
run "unreadable selection" 2 apply --selection "$work/none.fso"
run "a value with a selection" 2 apply --selection "$work/none.fso" --value Enable
run "unknown user kind" 2 apply --action 101 --users 999 --computers WS-XP01
run "logged users of a machine-wide action" 2 apply --action 100 --users logged --computers WS-XP01
run "restore without lines" 2 restore --log "$work/none.csv" --all
run "restore of no log" 2 restore --log "$work/none.csv" --line 1
[ -z "$(log_file)" ] || fail "bad input wrote the change log: $(cat "$(log_file)")"

# --- actions ---------------------------------------------------------------------------------
run "actions" 0 actions
lines "actions" "$work/out" 294
has "actions" "$work/out" "$(printf '367\tSpecify time between detection cycles\tAllocation of controlled numerical data\tAll users\t')"
run "actions of a theme" 0 actions --theme 2
[ "$(wc -l <"$work/out")" -gt 0 ] && [ "$(wc -l <"$work/out")" -lt 294 ] || fail "theme 2 lists $(wc -l <"$work/out") actions"
run "actions searched" 0 actions --search "SPECIFY time between DETECTION"
lines "actions searched" "$work/out" 1
run "unknown theme" 2 actions --theme 99
run "actions as JSON" 0 actions --json --search usb
python3 -c 'import json,sys
for line in open(sys.argv[1]): o = json.loads(line); assert isinstance(o["id"], (int, float)) and o["title"]' "$work/out" ||
    fail "actions --json does not parse"

# --- apply then restore, one action of each type, machine-wide --------------------------------
run "apply enable/disable" 0 apply --action 100 --value DISABLE --computers WS-XP01
expect_value "apply enable/disable" WS-XP01 "$USB" WriteProtect 0x0
run "apply a number" 0 apply --action 367 --value 22 --computers WS-XP01
expect_value "apply a number at its maximum" WS-XP01 "$AU" DetectionFrequency 0x16
run "apply a list item" 0 apply --action 376 --value '  monday ' --computers WS-XP01
expect_value "apply a list item" WS-XP01 "$AU" ScheduledInstallDay 0x2
run "apply free data" 0 apply --action 360 --value 'http://wsus.nordval:8530; main' --computers WS-XP01
expect_value "apply free data" WS-XP01 "$WU" WUServer 'http://wsus.nordval:8530; main'
run "apply enable/disable again" 0 apply --action 100 --computers WS-XP01
expect_value "apply without a value enables" WS-XP01 "$USB" WriteProtect 0x1
has "apply prints the old value" "$work/out" "$(printf 'ok\tWS-XP01\t203\t100\tUSB storage devices read only\tA:0\tA:1\tSuccessful')"

log=$(log_file)
[ -n "$log" ] || fail "no change log written"
lines "change log" "$log" 5
# The line the application window writes for the same line: ten fields, CR LF.
grep -qE $'^[0-3][0-9]/[01][0-9]/20[0-9]{2} [0-2][0-9]:[0-5][0-9]:[0-5][0-9];100;1100;2100;WS-XP01;203;A:0;A:1;Successful;1\r$' "$log" ||
    fail "the change log line differs: $(tail -1 "$log" | od -c | head -3)"
grep -q $'^[^;]*;360;1360;2360;WS-XP01;203;Not configured;http://wsus.nordval:8530\x02 main;Successful;1\r$' "$log" ||
    fail "free data with a separator is not kept whole in the log: $(grep ';360;' "$log")"

# Restoring every line gives each value the value it had before the day's first change.
run "restore all" 0 restore --log "$log" --all
lines "restore all: one line per value" "$work/out" 4
expect_value "restore enable/disable" WS-XP01 "$USB" WriteProtect ""
expect_value "restore a number" WS-XP01 "$AU" DetectionFrequency ""
expect_value "restore a list item" WS-XP01 "$AU" ScheduledInstallDay ""
expect_value "restore free data" WS-XP01 "$WU" WUServer ""
lines "restores are logged" "$log" 9

# A restore of one line puts back its old value, here one that existed.
run "restore one line" 0 restore --log "$log" --line 5
expect_value "restore one line" WS-XP01 "$USB" WriteProtect 0x0

# --- failures: exit 1 with the failing line ----------------------------------------------------
run "an unreachable computer" 1 apply --action 100 --computers WS-XP02,WS-XP04
has "an unreachable computer" "$work/out" "$(printf 'failed\tWS-XP04\t203\t100')"
has "the reachable one still succeeds" "$work/out" "$(printf 'ok\tWS-XP02\t203\t100')"
failed_line=$(grep -n ';WS-XP04;' "$log" | head -1 | cut -d: -f1)
run "restore of a failed line" 1 restore --log "$log" --line "$failed_line"
has "restore of a failed line" "$work/err" "applies only to actions having returned a success"
run "restore of a line past the end" 2 restore --log "$log" --line 999

# --- an interrupt stops the run; the line that reached its computer is still logged -------------
"$labtool" --lab "$lab" set WS-XP03 latency=1500 >/dev/null
logged_before=$(wc -l <"$log")
"$tool" apply --action 367 --value 3 --computers WS-XP03 >"$work/out" 2>"$work/err" </dev/null &
pid=$!
sleep 1
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" = 1 ] || fail "interrupted apply: exit $status"
has "interrupted apply" "$work/out" "$(printf 'failed\tWS-XP03\t203\t367')"
[ "$(wc -l <"$log")" = $((logged_before + 1)) ] || fail "the interrupted line is not logged"
expect_value "interrupted before the change" WS-XP03 "$AU" DetectionFrequency ""
"$labtool" --lab "$lab" set WS-XP03 latency=5 >/dev/null

# --- users: logged users by group, named accounts --------------------------------------------
run "logged administrators" 0 apply --action 101 --users administrators --computers WS-XP01 --json
python3 -c 'import json,sys
rows = [json.loads(l) for l in open(sys.argv[1])]
assert rows and all(r["status"] == "ok" and r["user"] != "203" and r["actionId"] == 101 for r in rows), rows' "$work/out" ||
    fail "apply --json for logged administrators: $(cat "$work/out")"

# --- a selection file applied to a computer list ----------------------------------------------
printf '01/01/2026 10:00:00;100;1100;2100;WS-XP01;203;A:1\r\n01/01/2026 10:00:00;367;1367;2367;WS-XP01;203;9\r\n' >"$work/pick.fso"
printf 'WS-XP02\r\n; the reception desk\r\n  WS-XP03  \r\n' >"$work/pick.sta"
run "selection on a computer list" 0 apply --selection "$work/pick.fso" --computers @"$work/pick.sta"
lines "selection on a computer list" "$work/out" 4
for computer in WS-XP02 WS-XP03; do
    expect_value "selection on $computer" $computer "$USB" WriteProtect 0x1
    expect_value "selection on $computer" $computer "$AU" DetectionFrequency 0x9
done
expect_value "the selection's own computer is replaced" WS-XP01 "$AU" DetectionFrequency ""

# --- check ---------------------------------------------------------------------------------
run "check" 0 check --selection "$work/pick.fso" --computers WS-XP02
has "check a number" "$work/out" "$(printf 'ok\tWS-XP02\tAll users\t367\tSpecify time between detection cycles\t9')"
lines "check" "$work/out" 2
run "check an unreachable computer" 1 check --action 100 --computers WS-XP03,WS-XP04 --json
python3 -c 'import json,sys
rows = {r["computer"]: r for r in map(json.loads, open(sys.argv[1]))}
assert rows["WS-XP04"]["status"] == "failed" and rows["WS-XP03"]["status"] == "ok", rows' "$work/out" ||
    fail "check --json: $(cat "$work/out")"

echo "$failures failure(s)"
[ "$failures" = 0 ]
