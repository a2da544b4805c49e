# The README's commands. Each installs what is missing first, so a fresh Debian machine needs
# nothing else.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# No "Entering directory" chatter from the build's own makes, and no configure chatter.
MAKEFLAGS += --no-print-directory
CONFIGURE = cmake --log-level=WARNING
DEMO_PLAY = build/demo-play

.PHONY: deps configure build test sanitize bench fuzz demo demo-pack package tidy clean

deps:
	@scripts/install-deps

configure: deps
	@$(CONFIGURE) -S . -B build -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build build -j $(JOBS)

# The whole suite, showing only what failed (with its output) and a one-line summary.
test: build
	@scripts/run-tests build $(JOBS)

sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTIRNEL_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  scripts/run-tests build-sanitize $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTIRNEL_BENCH=ON -DTIRNEL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	scripts/run-benchmarks build-bench

FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTIRNEL_FUZZ=ON -DTIRNEL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)
	scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS)

# The demo plays in a folder of its own that links the four archives of demo/game, so its
# saves never land in the source tree.
demo: configure
	@cmake --build build -j $(JOBS) --target tirnel
	@mkdir -p $(DEMO_PLAY)
	@for archive in ga ma sa ta; do ln -sfn "$(CURDIR)/demo/game/$$archive" $(DEMO_PLAY)/$$archive; done
	@scripts/play $(DEMO_PLAY) build/tirnel

demo-pack: configure
	@cmake --build build -j $(JOBS) --target tirnel tirnel-pack
	@build/tools/pack/tirnel-pack demo/game build/demo-pack
	@scripts/play build/demo-pack build/tirnel

# A Debian package of the Release build, build/tirnel_VERSION_ARCH.deb, made by CPack from the
# install rules: the programs, the authoring guide with its examples, and the demo.
package: build
	@cd build && cpack -G DEB

# clang-tidy over the engine's sources with the checks of .clang-tidy.
tidy: build
	run-clang-tidy -quiet -p build -j $(JOBS) -extra-arg=-Wno-unknown-warning-option 'src/'

clean:
	rm -rf build build-sanitize build-bench build-fuzz
