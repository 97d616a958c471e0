#!/bin/sh
# Whatever this prints shows on the desktop.
echo "Hello from $(hostname)"
date '+%A %-d %B, %H:%M'
