#!/usr/bin/env bash
# Runs a test program on a D-Bus session of its own, with a GNOME keyring
# daemon unlocked in a home of its own: the desktop's keyring the window
# keeps routers' passwords in, real, and never the user's. Or, for what the
# window does on a desktop without one, with that keyring missing:
#   --no-keyring      a session bus that starts no service, so nothing on it
#                     answers for the Secret Service (nor KWallet);
#   --no-session-bus  no session bus at all, and none to autolaunch.
# Either way QUENDREL_TEST_NO_KEYRING=1 tells the program that it runs so.
#
# Usage: run-with-keyring.sh [--no-keyring | --no-session-bus] PROGRAM [ARGUMENT...]
set -euo pipefail

mode=keyring
case ${1-} in
  --no-keyring) mode=no-keyring; shift ;;
  --no-session-bus) mode=no-session-bus; shift ;;
esac
needed=(dbus-run-session gnome-keyring-daemon)
[[ $mode == keyring ]] || needed=(dbus-run-session)
[[ $mode == no-session-bus ]] && needed=()
for tool in "${needed[@]}"; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh test" >&2; exit 1; }
done
home=$(mktemp -d /tmp/quendrel-keyring.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME=$home XDG_DATA_HOME=$home/share XDG_RUNTIME_DIR=$home/run
unset XDG_CURRENT_DESKTOP DBUS_SESSION_BUS_ADDRESS

case $mode in
  keyring)
    # The keyring's password comes on standard input; the login keyring is
    # made with it, unlocked.
    dbus-run-session -- bash -c \
      'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' keyring "$@"
    ;;
  no-keyring)
    # The standard session configuration would start gnome-keyring-daemon
    # on the first call to the Secret Service: this one names no service
    # folder, so no call starts anything.
    cat >"$home/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$home/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    QUENDREL_TEST_NO_KEYRING=1 dbus-run-session --config-file="$home/session.conf" -- "$@"
    ;;
  no-session-bus)
    # Without DISPLAY nothing can autolaunch a bus, and the runtime folder
    # holds no bus socket to fall back to.
    unset DISPLAY
    QUENDREL_TEST_NO_KEYRING=1 "$@"
    ;;
esac
