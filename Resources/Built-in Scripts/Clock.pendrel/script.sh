#!/bin/sh
# The time, then the date.
date '+%H:%M:%S'
date '+%a %-d %b %Y'
