# The README's commands. Each installs what is missing first, so a fresh Debian machine needs
# nothing else.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps build test sanitize bench fuzz demo demo-pack tidy clean

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTIRNEL_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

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

demo: build
	cd demo/game && ../../build/tirnel

demo-pack: build
	scripts/pack-demo demo/game build/demo-pack
	cd build/demo-pack && ../tirnel

# clang-tidy over the engine's sources with the checks of .clang-tidy.
tidy: build
	run-clang-tidy -quiet -p build -j $(JOBS) -extra-arg=-Wno-unknown-warning-option 'src/'

clean:
	rm -rf build build-sanitize build-bench build-fuzz
