#!/bin/bash
# Builds the project's real EPWING book: the first ENTRIES lines of EDICT
# (Debian package edict; 0 = all of it) written by FreePWING (Debian package
# freepwing), with the external-character pictures drawn by
# edict-pictures.pl.
#   build-edict-book.sh OUTDIR [ENTRIES]
# OUTDIR gets catalogs, edict/data/honmon, edict/gaiji/*, stats.tsv (the
# builder's counts) and links.tsv (the menu's sample links). The same
# input gives the same bytes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: build-edict-book.sh OUTDIR [ENTRIES]}
entries=${2:-2000}
edict=${EDICT:-/usr/share/edict/edict}
for tool in fpwmake perl iconv make; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian package freepwing)" >&2; exit 1; }
done
[ -r "$edict" ] || { echo "$edict is missing (Debian package edict)" >&2; exit 1; }

if [ "$entries" -eq 0 ]; then
  title='ＥＤＩＣＴ和英辞典'
else
  title="ＥＤＩＣＴ和英辞典（先頭$(printf %s "$entries" | perl -CSD -pe 'tr/0-9/\x{FF10}-\x{FF19}/')項目）"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
perl "$here/edict-pictures.pl" "$work/pictures"
cp "$here/edict-book.pl" "$here/stop-words.txt" "$work/"
cat >"$work/Makefile" <<MAKE
FPWPARSER = edict-book.pl
FPWPARSERFLAGS = --limit $entries --title '$title' --stop stop-words.txt --stats stats.tsv --links links.tsv $edict
HALFCHARS = pictures/halfchar.txt
FULLCHARS = pictures/fullchar.txt
DIR = edict
include fpwutils.mk
MAKE
# The catalog is EUC-JP; the font file names are eight letters each.
iconv -f UTF-8 -t EUC-JP >"$work/catalogs.txt" <<CATALOG
[Catalog]
FileName   = catalogs
Type       = EPWING1
Books      = 1

[Book]
Title      = "$title"
BookType   = 3001
Directory  = "EDICT"
ZenGaiji   = "GA16FULLGA24FULL"
HanGaiji   = "GA16HALFGA24HALF"
CATALOG
if ! (cd "$work" && LC_ALL=C fpwmake && LC_ALL=C fpwmake catalogs) >"$work/fpwmake.log" 2>&1; then
  tail -20 "$work/fpwmake.log" >&2
  echo "fpwmake failed" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out/edict/data" "$out/edict/gaiji"
cp "$work/catalogs" "$out/"
cp "$work/honmon" "$out/edict/data/honmon"
cp "$work/gai16h" "$out/edict/gaiji/ga16half"
cp "$work/gai24h" "$out/edict/gaiji/ga24half"
cp "$work/gai16f" "$out/edict/gaiji/ga16full"
cp "$work/gai24f" "$out/edict/gaiji/ga24full"
cp "$work/stats.tsv" "$work/links.tsv" "$out/"
