#!/bin/sh
# Prints an HTML fragment; the page's "%@" is replaced by it.
printf '<h1>%s</h1>\n' "$(date '+%H:%M')"
printf '<p>%s</p>\n' "$(uptime -p 2>/dev/null || uptime)"
