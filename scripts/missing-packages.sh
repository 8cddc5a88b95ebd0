#!/usr/bin/env bash
# Prints, one a line, those of the named Debian packages that are not installed: all in one
# dpkg-query, since each call reads the whole package database (a second or more for a list of
# forty asked one at a time). A name dpkg does not know counts as missing.
# Usage: scripts/missing-packages.sh <package>...
set -euo pipefail
declare -A installed=()
if [ $# -gt 0 ]; then
  # dpkg-query exits non-zero when some name is unknown, after listing the others.
  while read -r name status; do
    if [ "$status" = installed ]; then installed[$name]=1; fi
  done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' -- "$@" 2>/dev/null || true)
fi
for package in "$@"; do
  [ -n "${installed[$package]:-}" ] || printf '%s\n' "$package"
done
