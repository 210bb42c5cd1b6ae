#!/bin/sh
# Installs the Debian packages listed in scripts/packages.txt (or the lists given) that
# are missing. A package named NAME:ARCH brings its architecture into dpkg first.
# Quiet when everything is present.
set -e
here=$(dirname "$0")
[ $# -eq 0 ] && set -- "$here/packages.txt"
missing=""
arches=""
for pkg in $(cat "$@" | grep -v '^#'); do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
        case "$pkg" in
            *:*) arches="$arches ${pkg##*:}" ;;
        esac
    fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
for arch in $(echo $arches | tr ' ' '\n' | sort -u); do
    if [ "$arch" != "$(dpkg --print-architecture)" ] &&
        ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        $sudo dpkg --add-architecture "$arch"
    fi
done
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends $missing
