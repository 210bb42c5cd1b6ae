#!/bin/sh
# Starts the player on a device root, building the root with a demo card when missing.
set -e
build=$1
root=$2
if [ ! -d "$root/system/tavro" ] && [ -x "$build/tavro-mkroot" ]; then
    "$build/tavro-mkroot" --out "$root" --demo
fi
mkdir -p "$root"
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
    echo "No display: running headless. Drive it with:"
    echo "  $build/tavroctl --root $root views"
    echo "  $build/tavroctl --root $root screenshot /tmp/screen.png"
fi
exec "$build/tavro" --root "$root"
