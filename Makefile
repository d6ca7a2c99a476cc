# The two set-up commands: `make run` and `make test`. Both install what is missing (as root),
# configure, build and generate the pictures, music and sounds into build/bin. `make run` takes
# only the player's packages and builds only the programs and their assets; `make test` takes the
# test packages too and builds everything.
BUILD ?= build
JOBS ?= 2
BUILD_TYPE ?= Release
# Tests run at a time: the Xvfb scripts mostly wait on the game's real-time frames, so twice as
# many tests as build jobs keep the cores busy.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
# make install: where the game goes (DESTDIR, when given, is put in front for a staged install).
PREFIX ?= /usr/local
# More configure options, e.g. CMAKE_ARGS=-DKV_WERROR=ON (the CI build).
CMAKE_ARGS ?=
# The sanitizer build and the fuzzing build, each in a folder of its own.
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60
# Frames the soak flies.
SOAK_FRAMES ?= 1000000
# The fast unit tests' programs, all that `make check` builds.
UNIT_TARGETS = game_tests kv_platform_sdl_tests kv_cfg_tests kv_layer_check_tests layer_check

.PHONY: all deps player-deps configure player-configure build player run test check check-asan \
	fuzz soak bench install package contact-sheet format format-check clean board-deps board \
	run-board web web-deps contact-frames

all: build

deps:
	@bash scripts/deps.sh all

player-deps:
	@bash scripts/deps.sh player

# Everything, tests and benchmarks included (KV_TESTS=ON needs the test packages).
configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKV_TESTS=ON $(CMAKE_ARGS)

# The tests are configured only when their packages are there; a folder that has them keeps them.
player-configure: player-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The programs a player runs and their assets, nothing else.
player: player-configure
	cmake --build $(BUILD) -j$(JOBS) --target player

run: player
	cd $(BUILD)/bin && ./kv

# The score board: its packages, kv_board with the game's pictures, and the server on
# http://127.0.0.1:8340/ with SQLite in the per-user data folder. More options: BOARD_ARGS, e.g.
# BOARD_ARGS="--listen 0.0.0.0:8340 --db postgresql://board@dbhost/board".
BOARD_ARGS ?=
board-deps:
	@bash scripts/deps.sh board

board: board-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS) --target kv_board assets
	cd $(BUILD)/bin && ./kv_board serve $(BOARD_ARGS)

run-board: board

# The browser's folder, $(BUILD)/web (emscripten): serve it with any web server, e.g.
# `python3 -m http.server --bind 127.0.0.1 --directory build/web`. `make test` builds it too.
web-deps:
	@bash scripts/deps.sh web

web: web-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS) --target assets web_music kv_icon
	bash scripts/web_build.sh $(BUILD) $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(TEST_JOBS)

# The fast unit tests only, for everyday work.
check: configure
	cmake --build $(BUILD) -j$(JOBS) --target $(UNIT_TARGETS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) -L unit

# The headless tests, whole four-stage flights and the fuzz seeds under AddressSanitizer and
# UndefinedBehaviorSanitizer.
check-asan: deps
	bash scripts/check_asan.sh $(ASAN_BUILD) $(JOBS)

# Every fuzz target for FUZZ_SECONDS with libFuzzer (clang).
fuzz: deps
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# A million random headless frames under the sanitizers, with the build's generated assets.
soak: build
	bash scripts/soak.sh $(ASAN_BUILD) $(BUILD)/bin $(SOAK_FRAMES)

# The install and the package need the player's programs only.
install: player-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS) --target player
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# The Debian packages, built for /usr, land in $(BUILD)/: the game's, and the score board's.
package: player-deps board-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS) --target player kv_board board_man_page
	cd $(BUILD) && cpack -G DEB

bench: build
	bash bench/run.sh $(BUILD)

# One PNG per picture sheet at 2x with its cell grid, in $(BUILD)/contact.
contact-sheet: player-configure
	cmake --build $(BUILD) -j$(JOBS) --target kv_contactsheet
	$(BUILD)/bin/kv_contactsheet $(BUILD)/contact
	@echo "contact sheets in $(BUILD)/contact"

# Before and after: the plain picture at 10, 100, 160, 260, 370, 530, 810 and 950 s of the golden
# replay normal_run as the build folder BEFORE (any older build, its assets made) and this build
# draw it, side by side in $(BUILD)/contact/frames_before_after.png.
contact-frames: configure
	@[ -n "$(BEFORE)" ] || { echo "make contact-frames BEFORE=<an older build folder>"; exit 2; }
	cmake --build $(BUILD) -j$(JOBS) --target kv_frames assets
	bash scripts/frames_contact_sheet.sh $(BEFORE) $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
