#!/bin/sh
# Time since boot from /proc/uptime, load averages from /proc/loadavg.
read -r seconds _ < /proc/uptime
seconds=${seconds%.*}
days=$((seconds / 86400))
hours=$((seconds % 86400 / 3600))
minutes=$((seconds % 3600 / 60))
if [ "$days" -gt 0 ]; then
    printf 'Up %d d %d h %02d min\n' "$days" "$hours" "$minutes"
else
    printf 'Up %d h %02d min\n' "$hours" "$minutes"
fi
read -r one five fifteen _ < /proc/loadavg
printf 'Load %s  %s  %s\n' "$one" "$five" "$fifteen"
