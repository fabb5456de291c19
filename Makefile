# Thin driver over CMake. `make run` builds and starts the debugger;
# `make test` builds and runs every test; `make bench` runs the benchmarks;
# `make install` puts the binary and its manual page under $(DESTDIR)$(PREFIX).
BUILD ?= build
JOBS  ?= $(shell nproc)
RUN_ARGS ?= examples/hello.hex
PREFIX ?= /usr/local
DESTDIR ?=

# The suite runs under scripts/untouched.sh, which fails it when any test wrote
# into the source tree.
CTEST = $(CURDIR)/scripts/untouched.sh ctest --output-on-failure -j $(JOBS)

.PHONY: all build run install test test-quick bench sanitize clean

all: build

build:
	@scripts/install-deps.sh build
	cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target z80model

# The debugger runs in the folder of the program file it is given (so the file
# picker opens there and Config.z80 is kept beside it), with the file's own name.
run: build
	cd "$(if $(RUN_ARGS),$(dir $(abspath $(RUN_ARGS))),examples)" && \
	  "$(abspath $(BUILD))/src/app/z80model" $(if $(RUN_ARGS),"$(notdir $(RUN_ARGS))")

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

test:
	@scripts/install-deps.sh test
	cmake -S . -B $(BUILD)-test -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD)-test -j $(JOBS)
	cd $(BUILD)-test && $(CTEST)

# Leaves out the long conformance run and the fuzzers.
test-quick:
	@scripts/install-deps.sh test
	cmake -S . -B $(BUILD)-test -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD)-test -j $(JOBS)
	cd $(BUILD)-test && $(CTEST) -LE "long|fuzz"

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# with the long conformance run replaced by its short selection; the fuzzers
# already run under AddressSanitizer in the main suite.
sanitize:
	@scripts/install-deps.sh test
	cmake -S . -B $(BUILD)-asan -DBUILD_TESTING=ON -DZ80_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && $(CTEST) -LE "long|fuzz"

bench:
	@scripts/install-deps.sh bench
	cmake -S . -B $(BUILD)-bench -DBUILD_TESTING=OFF -DZ80_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b" $(BENCH_ARGS); done; true

clean:
	rm -rf $(BUILD) $(BUILD)-test $(BUILD)-asan $(BUILD)-bench
