#!/usr/bin/env bash
# The manuals against the programs: every option of 'plonkworthy --help' (with its value's
# name) and every command and option of 'mxm --help' has an entry in the manual, the manual
# documents none they lack, and the version the manuals and the change log carry is the one
# 'plonkworthy --version' prints.
set -uo pipefail
program=$1 mxm=$2 page6=$3 page1=$4 changelog=$5 version=$6
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# "NAME ARG" for each entry (.TP then .B or .BI) in the named sections of a manual.
entries() {
  local page=$1 sections=$2
  awk -v sections="$sections" '
    /^\.SH / { section = $2; next }
    /^\.TP/ { item = 1; next }
    item && /^\.BI? / && index(" " sections " ", " " section " ") {
      line = $0
      sub(/^\.BI? /, "", line)
      gsub(/\\-/, "-", line)
      gsub(/"/, "", line)
      sub(/ +$/, "", line)
      split(line, words, / +/)
      print words[1] (words[2] != "" ? " " words[2] : "")
    }
    { item = 0 }' "$page" | sort
}

# plonkworthy: the option lines of --help, "--name ARG" where a value follows.
help6=$("$program" --help | awk '/^  --/ { print $1 ($2 ~ /^[A-Z]/ ? " " $2 : "") }' | sort)
man6=$(entries "$page6" OPTIONS)
[ -n "$help6" ] || fail "plonkworthy --help lists no options"
if [ "$help6" = "$man6" ]; then
  echo "ok: plonkworthy.6 has the $(wc -l <<<"$help6") options of --help"
else
  fail "plonkworthy.6 and --help differ (< --help, > manual):"
  diff <(echo "$help6") <(echo "$man6") | grep '^[<>]'
fi

# mxm: its commands and every --option the help mentions, and --help itself.
helptext=$("$mxm" --help)
commands=$(awk '/^  mxm [a-z]/ { print $2 }' <<<"$helptext" | sort)
options=$( (grep -o -- '--[a-z][a-z-]*' <<<"$helptext"; echo --help) | sort -u)
help1=$(printf '%s\n%s\n' "$commands" "$options" | sort)
man1=$(entries "$page1" "COMMANDS OPTIONS" | cut -d' ' -f1 | sort)
[ -n "$commands" ] || fail "mxm --help lists no commands"
if [ "$help1" = "$man1" ]; then
  echo "ok: mxm.1 has the $(wc -l <<<"$commands") commands and $(wc -l <<<"$options") options of --help"
else
  fail "mxm.1 and --help differ (< --help, > manual):"
  diff <(echo "$help1") <(echo "$man1") | grep '^[<>]'
fi

# One version everywhere.
said=$("$program" --version)
[ "$said" = "plonkworthy $version" ] || fail "--version says '$said', the project is $version"
for page in "$page6" "$page1"; do
  grep -q "^\.TH .* \"Plonkworthy $version\"" "$page" || fail "$(basename "$page") does not carry version $version"
done
logged=$(sed -n '1s/^plonkworthy (\([^)]*\)).*/\1/p' "$changelog")
[ "$logged" = "$version" ] || fail "the change log's latest entry is '$logged', the project is $version"
[ $failures = 0 ] && echo "ok: version $version in --version, both manuals and the change log"
[ $failures = 0 ]
