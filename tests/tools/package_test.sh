#!/usr/bin/env bash
# The Debian package of the build: CPack makes it, it holds the programs, the guide with its
# examples and the demo where the install rules put them, it declares the package of every
# library the programs link, and once unpacked (dpkg-deb -x, no installing) its own programs
# play its own demo headless: the replay tool through a script of the demo when the build
# has it, and the engine itself with SDL's dummy drivers until it is asked to quit, as it
# then writes the global save.
# Usage: package_test.sh CPACK CPACK_CONFIG REPLAY_SCRIPT
set -uo pipefail
cpack=$1
config=$2
script=$3

command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed"; exit 77; }
work=$(mktemp -d /tmp/tirnel-package-XXXXXX)
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/out/tirnel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single package in $(ls "$work/out")"
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb") || fail "dpkg-deb cannot list $deb"
for path in usr/bin/tirnel usr/bin/tirnel-check usr/bin/tirnel-pack \
  usr/share/doc/tirnel/authoring.md usr/share/doc/tirnel/examples/first-game/ta/start \
  usr/share/tirnel/demo/ga/title.png usr/share/tirnel/demo/ma/theme.ogg \
  usr/share/tirnel/demo/sa/chime.wav usr/share/tirnel/demo/ta/start; do
  grep -q " \./$path\$" <<<"$contents" || fail "the package lacks /$path"
done

dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb cannot unpack $deb"
root=$work/root

# Every library a packaged program links comes from a package the package depends on.
depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, alternatives included, one a line.
depended=$(echo "$depends" | tr ',|' '\n\n' | awk '{ print $1 }')
for program in "$root"/usr/bin/*; do
  for library in $(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    # A sanitizer build's run-time library is no dependency of a package anyone ships.
    case $library in libasan.* | libubsan.* | liblsan.* | libtsan.*) continue ;; esac
    path=$(ldd "$program" | awk -v lib="$library" '$1 == lib { print $3 }')
    [ -n "$path" ] || fail "$library of ${program##*/} is not found"
    # The package of the name the loader opens, also where /lib is a link to /usr/lib.
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null ||
      dpkg -S "$(readlink -f "$path")" 2>/dev/null)
    [ -n "$owner" ] || fail "no package holds $library of ${program##*/} ($path)"
    owner=${owner%%:*}
    grep -qxF "$owner" <<<"$depended" ||
      fail "${program##*/} links $library from $owner, which Depends lacks: $depends"
  done
done
grep -qx fonts-ipafont-mincho <<<"$depended" || fail "Depends lacks the default face"

demo=$root/usr/share/tirnel/demo
"$root/usr/bin/tirnel-check" "$demo" >"$work/check.log" 2>&1 ||
  fail "the packaged checker finds faults in the packaged demo: $(cat "$work/check.log")"
"$root/usr/bin/tirnel-pack" "$demo" "$work/packed" >"$work/pack.log" 2>&1 ||
  fail "the packaged packer cannot pack the packaged demo: $(cat "$work/pack.log")"

[ -x "$root/usr/bin/tirnel-replay" ] || fail "the package holds no tirnel-replay"
"$root/usr/bin/tirnel-replay" "$demo" "$script" "$work/replay" >"$work/replay.log" 2>&1 ||
  fail "the packaged demo's replay failed: $(cat "$work/replay.log")"

# The engine plays in a folder of its own, since the package's folders are for reading only.
mkdir "$work/play"
for archive in ga ma sa ta; do ln -s "$demo/$archive" "$work/play/$archive"; done
(cd "$work/play" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TIRNEL_LOG=1 \
  exec "$root/usr/bin/tirnel" >"$work/tirnel.out" 2>"$work/tirnel.err") &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the packaged engine ended early: $(cat "$work/tirnel.err")"
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid"
status=$?
pid=""
[ $status -eq 0 ] || fail "the packaged engine ended with status $status: $(cat "$work/tirnel.err")"
grep -q "counter" "$work/play/GlobalSave.xml" 2>/dev/null ||
  fail "the packaged engine wrote no global save: $(cat "$work/play/GlobalSave.xml" 2>&1)"
echo "PASS: $(echo "$contents" | wc -l) paths in ${deb##*/}; its programs play its demo"
