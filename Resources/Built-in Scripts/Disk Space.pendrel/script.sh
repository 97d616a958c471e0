#!/bin/sh
# One line per file system: the root's, then the home folder's when it is
# another. POSIX output of df, so a long device name cannot wrap a line.
df -hP / "${HOME:-/}" 2>/dev/null | awk 'NR > 1 && !seen[$6]++ {
    printf "%-10s %5s of %5s  %4s\n", $6, $3, $2, $5
}'
