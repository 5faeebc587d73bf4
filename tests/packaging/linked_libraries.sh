#!/usr/bin/env bash
# linked_libraries.sh PROGRAM... [--needed-only PROGRAM...]
# Fails when a program loads libmdb or GLib (ldd), or, for the programs
# after --needed-only, names either among the libraries it needs itself
# (readelf -d).
set -euo pipefail
forbidden='libmdb|libglib|libgobject|libgio'
mode=all
status=0
for program in "$@"; do
  if [ "$program" = --needed-only ]; then mode=needed; continue; fi
  if [ "$mode" = all ]; then
    found=$(ldd "$program" | grep -E "$forbidden" || true)
  else
    found=$(readelf -d "$program" | grep NEEDED | grep -E "$forbidden" || true)
  fi
  if [ -n "$found" ]; then
    echo "$(basename "$program") links: $found" >&2
    status=1
  else
    echo "$(basename "$program"): no libmdb or GLib ($mode)"
  fi
done
exit $status
