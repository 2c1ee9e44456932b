#!/bin/sh
# Starts Kelvane from the folder this file is in, so that the folder's
# config.ini is the one read; the bookmarks (pages.kvn) are kept there too,
# beside the program. The folder must be writable for them.
here=$(dirname "$(readlink -f "$0")")
cd "$here" || exit 1
# Chromium will not start as root with its sandbox on; users never run as root.
if [ "$(id -u)" -eq 0 ]; then
    QTWEBENGINE_DISABLE_SANDBOX=1
    export QTWEBENGINE_DISABLE_SANDBOX
fi
exec ./kelvane
