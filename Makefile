# The two set-up commands: `make run` and `make test`. Both install what is missing (as root),
# configure, build and generate the pictures, music and sounds into build/bin.
BUILD ?= build
JOBS ?= 2
BUILD_TYPE ?= Release
# make install: where the game goes (DESTDIR, when given, is put in front for a staged install).
PREFIX ?= /usr/local

.PHONY: all deps build run test bench install package contact-sheet format clean

all: build

deps:
	@bash scripts/deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	cd $(BUILD)/bin && ./kv

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

install: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j$(JOBS)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# The Debian package, built for /usr, lands in $(BUILD)/.
package: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && cpack -G DEB

bench: build
	bash bench/run.sh $(BUILD)

# One PNG per picture sheet at 2x with its cell grid, in $(BUILD)/contact.
contact-sheet: build
	cmake --build $(BUILD) -j$(JOBS) --target kv_contactsheet
	$(BUILD)/bin/kv_contactsheet $(BUILD)/contact
	@echo "contact sheets in $(BUILD)/contact"

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
