#!/usr/bin/env bash
# The calimor-lab tool's main commands on a temporary lab. Usage: calimor_lab_test.sh TOOL
set -u
tool="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lab="$work/lab.db"
failures=0

check() {  # check DESCRIPTION EXPECTED_STATUS COMMAND...
    local what="$1" want="$2"
    shift 2
    "$@" >"$work/out" 2>"$work/err"
    local got=$?
    if [ "$got" != "$want" ]; then
        echo "FAIL: $what: exit $got, expected $want"
        cat "$work/out" "$work/err"
        failures=$((failures + 1))
    fi
}
contains() {  # contains DESCRIPTION TEXT: the last command's output holds TEXT
    if ! grep -qF -- "$2" "$work/out"; then
        echo "FAIL: $1: output lacks '$2'"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}
lacks() {
    if grep -qF -- "$2" "$work/out"; then
        echo "FAIL: $1: output has '$2'"
        failures=$((failures + 1))
    fi
}
L() { "$tool" --lab "$lab" "$@"; }

check "help" 0 "$tool" --help
contains "help" "init --demo"
check "no arguments" 2 "$tool"
check "no lab yet" 1 L computers
check "init without a kind" 2 L init
check "init demo" 0 L init --demo --local TESTHOST
check "init twice" 1 L init --demo
check "unknown command" 2 L frobnicate

check "computers" 0 L computers
[ "$(wc -l <"$work/out")" = 18 ] || { echo "FAIL: computers: $(wc -l <"$work/out") lines, expected 18"; failures=$((failures + 1)); }
[ "$(cut -d' ' -f1 "$work/out" | head -1)" = APP01 ] || { echo "FAIL: computers: the name is not first"; failures=$((failures + 1)); }
contains "computers" "TESTHOST"
contains "computers: the local computer" "local"
contains "computers: one is off" "off"
contains "computers: one has its registry stopped" "registry-stopped"

check "show" 0 L show ws-xp04
contains "show" "Reachable:        no"
check "show files" 0 L show FS01
contains "show files" '\\FS01\C$\BOOT.INI'
contains "show file attributes" "bytes  RHSA"
check "show unknown" 1 L show NOSUCH
check "set server_type" 0 L set FS01 server_type=36867
check "show server_type" 0 L show FS01
contains "set server_type" "0x00009003"
check "set" 0 L set WS-XP01 reachable=no latency=7 "comment=Front desk" version=5.2 type=0x9003
check "show after set" 0 L show WS-XP01
contains "set reachable" "Reachable:        no"
contains "set latency" "Latency:          7 ms"
contains "set comment" "Comment:          Front desk"
contains "set version" "Version:          5.2"
contains "set type" "0x00009003"
check "set unknown field" 1 L set WS-XP01 colour=blue
check "set bad number" 1 L set WS-XP01 latency=fast
check "set without =" 2 L set WS-XP01 reachable

check "logon" 0 L logon WS-XP03 'NORDVAL\sdubois'
check "show sessions" 0 L show WS-XP03
contains "logon" 'NORDVAL\sdubois'
check "logoff" 0 L logoff WS-XP03 'NORDVAL\sdubois'
check "show sessions again" 0 L show WS-XP03
lacks "logoff" 'NORDVAL\sdubois'
check "logon unknown account" 1 L logon WS-XP03 'NORDVAL\nobody'

check "reg add key" 0 L reg add DC01 'HKLM\SOFTWARE\Tool\Sub'
check "reg add dword" 0 L reg add DC01 'HKLM\SOFTWARE\Tool' /v Count /t REG_DWORD /d 5
check "reg add multi" 0 L reg add DC01 'HKLM\SOFTWARE\Tool' /v List /t REG_MULTI_SZ /d 'a\0b'
check "reg add binary" 0 L reg add DC01 'HKLM\SOFTWARE\Tool' /v Blob /t REG_BINARY /d 0A0B0C
check "reg add bad dword" 2 L reg add DC01 'HKLM\SOFTWARE\Tool' /v Bad /t REG_DWORD /d twelve
check "reg add bad type" 2 L reg add DC01 'HKLM\SOFTWARE\Tool' /v Bad /t REG_COLOUR /d 1
check "reg query" 0 L reg query DC01 'HKLM\SOFTWARE\Tool'
contains "reg query dword" "Count    REG_DWORD    0x5"
contains "reg query multi" 'List    REG_MULTI_SZ    a\0b'
contains "reg query binary" "Blob    REG_BINARY    0A0B0C"
contains "reg query sub-key" 'HKLM\SOFTWARE\Tool\Sub'
check "reg query off computer" 0 L reg query WS-XP04 'HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion'
contains "the tool sees computers that are off" "ProductName"
check "reg query missing" 1 L reg query DC01 'HKLM\SOFTWARE\NoSuchKey'
check "reg query no root" 2 L reg query DC01 'SOFTWARE\Tool'
check "reg delete with sub-keys" 1 L reg delete DC01 'HKLM\SOFTWARE\Tool'
check "reg delete value" 0 L reg delete DC01 'HKLM\SOFTWARE\Tool' /v Count
check "reg delete missing value" 1 L reg delete DC01 'HKLM\SOFTWARE\Tool' /v Count

check "reg save" 0 L reg save DC01 'HKLM\SOFTWARE\Tool' "$work/tool.hiv"
check "reg save over a file" 1 L reg save DC01 'HKLM\SOFTWARE\Tool' "$work/tool.hiv"
check "reg restore elsewhere" 0 L reg restore FS01 'HKLM\SOFTWARE\Copied' "$work/tool.hiv"
check "reg query restored" 0 L reg query FS01 'HKLM\SOFTWARE\Copied'
contains "restored value" "Blob    REG_BINARY    0A0B0C"
contains "restored sub-key" 'HKLM\SOFTWARE\Copied\Sub'
echo "not a hive" >"$work/bad.hiv"
check "reg restore of a bad file" 1 L reg restore FS01 'HKLM\SOFTWARE\Copied' "$work/bad.hiv"

check "reg protect" 0 L reg protect DC01 'HKLM\SOFTWARE\Tool' read
check "reg protect bad level" 2 L reg protect DC01 'HKLM\SOFTWARE\Tool' maybe

check "file get" 0 L file get FS01 'C$\BOOT.INI'
contains "boot file" "[operating systems]"
check "file get on D" 0 L file get WS-2K01 'D$\BOOT.INI'
printf '[boot loader]\r\ntimeout=3\r\n' >"$work/boot.ini"
check "file put" 0 L file put WS-XP02 'C$\BOOT.INI' "$work/boot.ini" --attributes RSHA
check "file get after put" 0 L file get WS-XP02 'C$\BOOT.INI' "$work/back.ini"
cmp -s "$work/boot.ini" "$work/back.ini" || { echo "FAIL: file put/get changed the bytes"; failures=$((failures + 1)); }
check "file get missing" 1 L file get WS-XP02 'C$\NOPE.INI'
check "file put missing local file" 1 L file put WS-XP02 'C$\X.INI' "$work/none"
check "file bad share" 2 L file get WS-XP02 'BOOT.INI'

check "shutdowns" 0 L shutdowns
[ -s "$work/out" ] && { echo "FAIL: shutdowns: a new lab has none"; failures=$((failures + 1)); }

check "init generated" 0 "$tool" --lab "$work/bench.db" init --computers 5 --local BENCHHOST
check "generated computers" 0 "$tool" --lab "$work/bench.db" computers
[ "$(wc -l <"$work/out")" = 6 ] || { echo "FAIL: generated: $(wc -l <"$work/out") computers, expected 6"; failures=$((failures + 1)); }
check "init bad count" 2 "$tool" --lab "$work/other.db" init --computers 0

# --force builds the new lab beside the old one: stopped at any moment, the lab is either the
# old one (6 computers) or the new one (401), never neither, and nothing is left beside it.
for delay in 0.05 0.15 0.3 0.6 1.2; do
    "$tool" --lab "$work/bench.db" init --computers 400 --local BENCHHOST --force >/dev/null 2>&1 &
    pid=$!
    sleep "$delay"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    check "lab after a kill at ${delay}s" 0 "$tool" --lab "$work/bench.db" computers
    n=$(wc -l <"$work/out")
    [ "$n" = 6 ] || [ "$n" = 401 ] || { echo "FAIL: kill at ${delay}s: $n computers"; failures=$((failures + 1)); }
    check "back to the old lab" 0 "$tool" --lab "$work/bench.db" init --computers 5 --local BENCHHOST --force
done
[ -e "$work/bench.db.new" ] && { echo "FAIL: a lab in the making was left behind"; failures=$((failures + 1)); }
check "init --force" 0 "$tool" --lab "$work/bench.db" init --demo --local TESTHOST --force
check "computers after --force" 0 "$tool" --lab "$work/bench.db" computers
[ "$(wc -l <"$work/out")" = 18 ] || { echo "FAIL: --force: $(wc -l <"$work/out") computers, expected 18"; failures=$((failures + 1)); }

echo "$failures failed"
[ "$failures" = 0 ]
