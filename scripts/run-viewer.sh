#!/usr/bin/env bash
# `make run`: starts the viewer on a demo preference folder inside the build
# folder (its own settings store, a sample text user dictionary registered in
# its dic_list), so that a user's real settings are never touched.
#
#   scripts/run-viewer.sh [build folder]
#
# The viewer starts with a search of a demo word (-s"学"), so that its
# result lists and an entry page show at once. With a display the window
# simply opens. Without one (DISPLAY and WAYLAND_DISPLAY unset) the viewer
# runs under Xvfb, a picture of the screen is saved to <build>/run.png once
# the window and its entry page have drawn, and the viewer is closed again.
set -euo pipefail

demo_word='学'
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--screenshot" ]; then
  # Inside Xvfb: start, wait for the window and its first drawing, take the
  # picture, close the window as a user would.
  build=$2
  png=$3
  "$build/vocabrine" -s"$4" &
  pid=$!
  sockets="$XDG_RUNTIME_DIR/quillmarsh/TVocabrineMainForm"
  for _ in $(seq 1 200); do
    compgen -G "$sockets/w*" >/dev/null && break
    kill -0 "$pid" 2>/dev/null || { echo "run: the viewer ended early" >&2; exit 1; }
    sleep 0.1
  done
  # The window is up once the screen holds more than the empty background.
  for _ in $(seq 1 100); do
    sleep 0.3
    import -window root "$png.tmp.png"
    colours=$(identify -format '%k' "$png.tmp.png")
    [ "$colours" -gt 16 ] && break
  done
  # The entry page: the browser draws it a little after the window.
  sleep 4
  import -window root "$png.tmp.png"
  convert "$png.tmp.png" -trim +repage "$png"
  rm -f "$png.tmp.png"
  kill -TERM "$pid"
  wait "$pid" || true
  exit 0
fi

build=$(cd "${1:-build}" && pwd)
demo="$build/demo"
prefs=$("$build/make_demo_prefs" "$demo" "$root/res/demo_userdic.txt")
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" XDG_CACHE_HOME="$demo/cache"
# Chromium (the embedded browser) refuses to run as root with its sandbox.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
echo "run: demo preference folder $prefs"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/vocabrine" -s"$demo_word"
fi

mkdir -p "$demo/runtime"
chmod 700 "$demo/runtime"
export XDG_RUNTIME_DIR="$demo/runtime"
# The composed entry pages tell whether the demo search showed its entry:
# none may be left from an earlier run.
rm -rf "$prefs/h"
xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --screenshot "$build" "$build/run.png" "$demo_word"
if ! grep -rqsF "$demo_word" "$prefs/h"; then
  echo "run: the demo search for $demo_word showed no entry (see $build/run.png)" >&2
  exit 1
fi
echo "run: no display; the viewer ran under Xvfb and its window is in $build/run.png"
