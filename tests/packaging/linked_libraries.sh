#!/usr/bin/env bash
# linked_libraries.sh PROGRAM... [--needed-only PROGRAM...]
# Fails when a program loads libmdb, GLib or ICU (ldd), or, for the
# programs after --needed-only, names any of them among the libraries it
# needs itself (readelf -d).
set -euo pipefail
forbidden='libmdb|libglib|libgobject|libgio|libicu'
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
    echo "$(basename "$program"): no libmdb, GLib or ICU ($mode)"
  fi
done
exit $status
