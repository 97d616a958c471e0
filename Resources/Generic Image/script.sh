#!/bin/sh
# The picture at the address of the first argument, the address escaped for HTML.
address=$(printf '%s' "$1" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g')
printf '<img src="%s" style="max-width:100%%;max-height:100%%">\n' "$address"
