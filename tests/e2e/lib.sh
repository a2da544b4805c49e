# Shared by the end-to-end scripts (source it): a private X server, the program started in a
# folder of its own, and waits on conditions with generous limits, so that a loaded machine
# makes a test slower, never flaky. A script that cannot run here exits 77, which CTest
# reports as skipped.

e2e_skip() {
  echo "SKIP: $*"
  exit 77
}

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

e2e_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed (apt-get install xvfb xdotool)"
  done
}

# Starts Xvfb on a display number it picks itself (so parallel tests never collide), exports
# DISPLAY, and makes a scratch folder E2E_WORK; both go away when the script exits. The screen
# is 1024x768 unless E2E_SCREEN names another size (WIDTHxHEIGHTxDEPTH).
e2e_start_x() {
  e2e_require Xvfb xdotool
  E2E_WORK=$(mktemp -d /tmp/tirnel-e2e-XXXXXX)
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768x24}" -nolisten tcp 3>"$E2E_WORK/display" \
    >"$E2E_WORK/xvfb.log" 2>&1 &
  E2E_XVFB=$!
  trap e2e_cleanup EXIT
  local waited=0
  until [ -s "$E2E_WORK/display" ]; do
    kill -0 "$E2E_XVFB" 2>/dev/null || e2e_skip "Xvfb does not start: $(cat "$E2E_WORK/xvfb.log")"
    [ $waited -lt 600 ] || e2e_fail "Xvfb gave no display number within 60 s"
    sleep 0.1
    waited=$((waited + 1))
  done
  export DISPLAY=":$(head -1 "$E2E_WORK/display")"
  e2e_wait 60 "the X server to answer" xdotool getdisplaygeometry
}

# Ends a process of ours: SIGTERM, then SIGKILL if it is still there after 5 s.
e2e_stop() {
  local tries=0
  kill "$1" 2>/dev/null || return 0
  while kill -0 "$1" 2>/dev/null && [ $tries -lt 100 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  kill -KILL "$1" 2>/dev/null || true
}

e2e_cleanup() {
  if [ -n "${E2E_PID:-}" ]; then e2e_stop "$E2E_PID"; fi
  if [ -n "${E2E_XVFB:-}" ]; then e2e_stop "$E2E_XVFB"; fi
  rm -rf "$E2E_WORK"
}

# e2e_wait SECONDS WHAT COMMAND...: runs COMMAND every 50 ms until it succeeds.
e2e_wait() {
  local limit=$(($1 * 20)) what=$2 tries=0
  shift 2
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt $limit ] || e2e_fail "timed out waiting for $what"
    sleep 0.05
  done
}

# e2e_start FOLDER PROGRAM: starts the program in FOLDER with its output in FOLDER/../stdout
# and stderr; E2E_PID is its process. Sound goes to SDL's dummy device unless the caller
# chose one (an X server has no sound card).
e2e_start() {
  local folder=$1 program=$2
  (cd "$folder" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
    exec "$program" >"$E2E_WORK/stdout" 2>"$E2E_WORK/stderr") &
  E2E_PID=$!
}

e2e_window_of() {
  { xdotool search --onlyvisible --pid "$1" --name ' - Tirnel$' 2>/dev/null || true; } | head -1
}

# Sets E2E_WINDOW to the visible window of process E2E_PID, waiting up to 60 s.
e2e_wait_window() {
  local tries=0
  E2E_WINDOW=""
  until [ -n "$E2E_WINDOW" ]; do
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended before showing a window"
    [ $tries -lt 1200 ] || e2e_fail "no window within 60 s"
    sleep 0.05
    tries=$((tries + 1))
    E2E_WINDOW=$(e2e_window_of "$E2E_PID")
  done
}

# Waits up to SECONDS (60) for process E2E_PID to end; 1 if it still runs.
e2e_ended_within() {
  local tries=0 limit=$((${1:-60} * 20))
  while kill -0 "$E2E_PID" 2>/dev/null; do
    [ $tries -lt $limit ] || return 1
    sleep 0.05
    tries=$((tries + 1))
  done
}

# Waits up to 60 s for process E2E_PID to end and sets E2E_STATUS to its exit status.
e2e_wait_exit() {
  e2e_ended_within 60 || e2e_fail "the program did not end within 60 s"
  E2E_STATUS=0
  wait "$E2E_PID" || E2E_STATUS=$?
  E2E_PID=""
}

# e2e_until_exit COMMAND...: does what should end the program, again every 3 s while it
# still runs (for up to 60 s), then sets E2E_STATUS. Keys pressed at the very moment the
# window appears are sometimes lost on their way through SDL (about 4 presses in 10 when sent
# at once, none a second later); a person would simply press again.
e2e_until_exit() {
  local attempt
  for attempt in $(seq 20); do
    "$@" || e2e_fail "could not do: $*"
    e2e_ended_within 3 && break
  done
  e2e_wait_exit
}

# Presses keys in the window as a person would, through the X server's input (XTEST).
e2e_key() {
  xdotool windowfocus --sync "$E2E_WINDOW" key --clearmodifiers "$@"
}

# e2e_caption_is TEXT: true when the window's caption is TEXT.
e2e_caption_is() { [ "$(xdotool getwindowname "$E2E_WINDOW" 2>/dev/null)" = "$1" ]; }

# A hash of the window's whole picture, to tell whether it changed.
e2e_shot_hash() { import -window "$E2E_WINDOW" rgb:- 2>/dev/null | md5sum; }
e2e_changed_since() { [ "$(e2e_shot_hash)" != "$1" ]; }
# True when the picture stays the same for 300 ms: no fade or animation step is running.
e2e_settled() {
  local first
  first=$(e2e_shot_hash)
  sleep 0.3
  [ "$(e2e_shot_hash)" = "$first" ]
}

# e2e_rgb_of IMAGE X Y: the colour of a pixel of an image file as "r g b".
e2e_rgb_of() {
  convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
}
# e2e_pixel X Y: the colour of a pixel of the window as "r g b".
e2e_pixel() {
  import -window "$E2E_WINDOW" "$E2E_WORK/shot.png" 2>/dev/null && e2e_rgb_of "$E2E_WORK/shot.png" "$1" "$2"
}
# e2e_looks_like X Y "R G B": true when the window's pixel is within 8 of that colour in each
# channel.
e2e_looks_like() {
  local seen
  seen=$(e2e_pixel "$1" "$2") || return 1
  awk -v a="$seen" -v b="$3" 'BEGIN {
    split(a, p); split(b, q)
    for (i = 1; i <= 3; i++) { d = p[i] - q[i]; if (d < -8 || d > 8) exit 1 }
  }'
}
# e2e_expect_pixel WHAT X Y "R G B": waits up to 15 s for the pixel to look like the colour.
e2e_expect_pixel() {
  e2e_wait 15 "$1: pixel ($2,$3) to be about '$4'" e2e_looks_like "$2" "$3" "$4"
  echo "ok: $1"
}

# e2e_key_and_wait KEY: presses a key and waits until the picture has changed, so that each
# key reaches its own frame (two keys in one frame would count as one).
e2e_key_and_wait() {
  local before
  before=$(e2e_shot_hash)
  e2e_key "$1"
  e2e_wait 15 "the picture to change after $1" e2e_changed_since "$before"
}
# e2e_key_and_settle KEY: the same, then waits for the picture to settle, so that the next key
# does not fall into a fade, which ignores input.
e2e_key_and_settle() {
  e2e_key_and_wait "$1"
  e2e_wait 15 "the picture to settle after $1" e2e_settled
}

# e2e_one_layer_game FOLDER: makes the four archive folders of a game in FOLDER with a
# Layers.xml of one full-screen layer "bg" (a game declares its layers, even one that shows
# none of them); the caller writes ta/start and the pictures.
e2e_one_layer_game() {
  mkdir -p "$1/ga" "$1/ma" "$1/sa" "$1/ta"
  cat >"$1/ta/Layers.xml" <<'XML'
<?xml version="1.0"?>
<LayerList>
  <Layer><name>bg</name><priority>0</priority>
    <x>0</x><y>0</y><width>640</width><height>480</height></Layer>
</LayerList>
XML
}

# e2e_soon COMMAND...: true when COMMAND succeeds within 3 s (the caller presses again if not).
e2e_soon() {
  local tries=0
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 60 ] || return 1
    sleep 0.05
  done
}

# e2e_counting_game FOLDER [COMFORTS]: a one-layer game whose story counts the play in the
# global "plays" after its first stop (statements before the first stop never count for the
# globals), each stop named in the caption: "Waiting", then "Counted". COMFORTS, when given,
# are the child elements of Settings.xml's Comforts.
e2e_counting_game() {
  e2e_one_layer_game "$1"
  cat >"$1/ta/Variables.xml" <<'XML'
<?xml version="1.0"?>
<VariableList><variable type="global">plays</variable></VariableList>
XML
  cat >"$1/ta/start" <<'STORY'
#title Waiting
@The first stop.
#variable plays=plays+1
#title Counted
@The second stop.
STORY
  [ -z "${2:-}" ] || echo "<Settings><Comforts>$2</Comforts></Settings>" >"$1/ta/Settings.xml"
}

# e2e_read_to_the_count: in a counting game just started, reads on from its first stop to the
# one after the count, pressing Space again where a press was lost.
e2e_read_to_the_count() {
  e2e_wait 15 "the first stop" e2e_caption_is "Waiting - Tirnel"
  for _ in $(seq 20); do
    e2e_key space
    e2e_soon e2e_caption_is "Counted - Tirnel" && break
  done
  e2e_wait 15 "the count" e2e_caption_is "Counted - Tirnel"
}
