#!/bin/sh
# Starts the player on a device root: builds the root (system image, board, demo card)
# the first time and refreshes its system image on every start, then runs the player in
# a window, or headless when there is no display.
set -e
build=${1:-build}
root=${2:-$build/root}
if [ ! -x "$build/tavro" ] || [ ! -x "$build/tavro-mkroot" ]; then
    echo "run.sh: $build/tavro or $build/tavro-mkroot is missing; run make first" >&2
    exit 1
fi
if [ ! -e "$root/cards/sd1/.tavro-demo" ] && [ ! -L "$root/cards/sd1" ]; then
    echo "Building the device root $root with a demo card (takes a few seconds)..."
fi
"$build/tavro-mkroot" --out "$root" --demo >/dev/null
ctl="$build/tavroctl --root $root"
hints() {
    echo "  $ctl views                      # the view stack"
    echo "  $ctl screenshot /tmp/screen.png # what the panel shows"
    echo "  $ctl tap 240 400                # a finger"
    echo "  $ctl key play tap               # a button"
    echo "  $ctl help                       # every command"
    echo "  $ctl quit"
}
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$TAVRO_DISPLAY" ]; then
    echo "No display: the player runs headless. Drive it from another terminal:"
    hints
    exec "$build/tavro" --root "$root" --display offscreen --audio "${TAVRO_AUDIO:-null}"
fi
# A display that does not answer leaves the player headless; the channel works either way.
echo "The player opens a window (mouse = finger; keys in README.md). From another terminal:"
hints
exec "$build/tavro" --root "$root"
