#!/usr/bin/env bash
# The Debian package of the build, made for /usr as `make package` makes it, passes Debian's
# package checker: `lintian --pedantic` reports no error, no warning and no hardening note, and
# the package overrides nothing but the tag doc/installing.md justifies. Its fields and menu
# entries are the ones a player's system needs. Exits 77 (skipped) without lintian.
# Usage: lintian_test.sh BUILD_DIR
set -u
build="$(cd "$1" && pwd)"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v lintian >/dev/null || {
    echo "lintian is not installed (scripts/deps.sh all): the package was not checked"
    exit 77
}
work="$(mktemp -d /tmp/kv-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" \
    -D CPACK_PACKAGING_INSTALL_PREFIX=/usr >"$work/cpack.log" 2>&1) ||
    fail "cpack failed: $(tail -n 5 "$work/cpack.log")"
deb=$(find "$work" -maxdepth 1 -name 'korvanth_*.deb')
[ -f "$deb" ] || fail "no package was made: $(tail -n 5 "$work/cpack.log")"

# The fields a player's apt reads.
dpkg-deb -f "$deb" Maintainer Depends >"$work/fields" || fail "dpkg-deb cannot read $deb"
grep -Eq '^Maintainer: [^<]+ <[^@ ]+@[^> ]+>$' "$work/fields" || fail "no Name <address> maintainer: $(cat "$work/fields")"
for needed in fluid-soundfont-gm fonts-dejavu-core fonts-ipafont-gothic libsdl2 libfluidsynth; do
    grep -q "$needed" "$work/fields" || fail "the package does not depend on $needed: $(cat "$work/fields")"
done
grep -q 'xfonts-' "$work/fields" && fail "the package depends on an X font package: $(cat "$work/fields")"
# The menu entries start the programs where the package puts them.
dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/org.korvanth.Korvanth.desktop"
grep -qx 'Exec=/usr/games/kv' "$entry" || fail "the menu entry does not start /usr/games/kv: $(grep Exec "$entry")"
zcat "$work/root/usr/share/doc/korvanth/changelog.Debian.gz" | head -n 1 |
    grep -q "^korvanth ($(dpkg-deb -f "$deb" Version))" || fail "the changelog's version is not the package's"

lintian --pedantic --display-info --show-overrides --no-cfg "$deb" >"$work/lintian.txt" 2>&1
grep -v '^running with root privileges' "$work/lintian.txt" >"$work/tags.txt"
# Errors and warnings, and the hardening notes (information only to lintian, but they name a
# program built without Debian's flags).
bad=$(grep -E '^(E|W): |^I: .*hardening-' "$work/tags.txt")
[ -z "$bad" ] || fail "lintian: $bad"
# The package overrides one tag only, the one doc/installing.md gives its reason for.
overridden=$(grep -E '^O: ' "$work/tags.txt" | grep -v ' initial-upload-closes-no-bugs ')
[ -z "$overridden" ] || fail "lintian tags overridden beyond the one doc/installing.md names: $overridden"
echo "lintian accepts $(basename "$deb"); its notes:"
grep -E '^[IPO]: ' "$work/tags.txt" || echo none

# The score board's package, where kv_board is built: lintian as strict, kv_board as a service
# that systemd's own checks accept, its options a conffile in /etc, its manual page.
board=$(find "$work" -maxdepth 1 -name 'korvanth-board_*.deb')
if [ ! -x "$build/bin/kv_board" ]; then
    echo "kv_board is not built (scripts/deps.sh board): its package was not checked"
    exit 0
fi
[ -f "$board" ] || fail "no korvanth-board package was made: $(tail -n 5 "$work/cpack.log")"
lintian --pedantic --display-info --show-overrides --no-cfg "$board" >"$work/board.txt" 2>&1
grep -v '^running with root privileges' "$work/board.txt" >"$work/board-tags.txt"
bad=$(grep -E '^(E|W): |^I: .*hardening-' "$work/board-tags.txt")
[ -z "$bad" ] || fail "lintian: $bad"
overridden=$(grep -E '^O: ' "$work/board-tags.txt" | grep -v ' initial-upload-closes-no-bugs ')
[ -z "$overridden" ] || fail "lintian tags overridden beyond the one doc/installing.md names: $overridden"
dpkg-deb -x "$board" "$work/board"
dpkg-deb --ctrl-tarfile "$board" | tar -xO ./conffiles | grep -qx /etc/korvanth-board/korvanth-board.conf ||
    fail "the service's options are not a conffile"
for file in usr/bin/kv_board lib/systemd/system/korvanth-board.service \
    etc/korvanth-board/korvanth-board.conf usr/share/man/man8/kv_board.8.gz; do
    [ -f "$work/board/$file" ] || fail "korvanth-board lacks /$file"
done
unit="$work/board/lib/systemd/system/korvanth-board.service"
grep -q '^DynamicUser=yes' "$unit" || fail "the service does not run as a user of its own"
grep -q '^StateDirectory=korvanth-board' "$unit" || fail "the service's data is not in /var/lib/korvanth-board"
# A burst of crashes must not stop the service for good: systemd gives up when StartLimitBurst
# starts (default 5) fall within StartLimitIntervalSec (default 10 s, 0 = never), and starts come
# RestartSec apart (default 100 ms).
seconds() {
    local v
    v=$(sed -n "s/^$1=//p" "$unit" | tail -n 1)
    [ -n "$v" ] || v=$2
    case "$v" in
    *ms) echo 0 ;;
    *min) echo $((${v%min} * 60)) ;;
    *s) echo "${v%s}" ;;
    *) echo "$v" ;;
    esac
}
grep -q '^Restart=on-failure' "$unit" || fail "the service is not restarted when it fails"
restart_sec=$(seconds RestartSec 100ms)
interval=$(seconds StartLimitIntervalSec 10)
burst=$(seconds StartLimitBurst 5)
[ "$restart_sec" -ge 1 ] || fail "the service is restarted at once, again and again (RestartSec)"
[ "$interval" -eq 0 ] || [ $(((burst - 1) * restart_sec)) -gt "$interval" ] ||
    fail "a burst of $burst crashes within ${interval} s stops the service for good"
if command -v systemd-analyze >/dev/null; then
    # Checked where the package put the program (the unit names /usr/bin/kv_board).
    sed "s|/usr/bin/kv_board|$work/board/usr/bin/kv_board|" "$unit" >"$work/korvanth-board.service"
    (cd "$work" && MANPATH="$work/board/usr/share/man" systemd-analyze verify ./korvanth-board.service) \
        >"$work/verify.txt" 2>&1 || fail "systemd-analyze verify: $(cat "$work/verify.txt")"
    systemd-analyze security --offline=yes --threshold=20 "$work/korvanth-board.service" \
        >"$work/security.txt" 2>&1 || fail "systemd-analyze security: $(tail -n 3 "$work/security.txt")"
    echo "korvanth-board.service: $(grep 'Overall exposure' "$work/security.txt")"
fi
echo "lintian accepts $(basename "$board"); its notes:"
grep -E '^[IPO]: ' "$work/board-tags.txt" || echo none
