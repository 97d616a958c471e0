#!/bin/sh
# The time, then the date.
date '+%H:%M:%S'
date '+%A %-d %B %Y'
