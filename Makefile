BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build demo test clean install deb

all: build

# Each target first installs what is missing of the Debian packages it needs: its line in
# debian-packages.txt (NEEDS), through tools/install-packages.sh. A target's line holds for
# the targets it depends on too (`make test` builds with the packages of line test).
PACKAGES = tools/install-packages.sh
NEEDS = build

# Every build tree is one of CMakePresets.json's: configured, built and tested through its
# presets. A preset's tree is its own folder (build/, build-asan/, ...) or, where the
# Makefile's variable (BUILD, SANITIZE_BUILD, ...) names another, that one: $(call
# tree,FOLDER,DIR) is the environment that moves the tree of a preset whose folder is FOLDER
# to DIR (QUORVANE_TREE: DIR as a path from FOLDER, which the preset's binaryDir appends to
# FOLDER; worked out without following symbolic links, as CMake joins the two).
tree = QUORVANE_TREE=$(shell realpath -m -s --relative-to=$(1) $(2))
RELEASE_TREE = $(call tree,build,$(BUILD))

# The build is configured afresh each time (quietly once it exists), so that a library
# installed since the last time is found.
configure = if [ -f $(BUILD)/CMakeCache.txt ]; then \
	  $(RELEASE_TREE) cmake --preset release >$(BUILD)/configure.log 2>&1 || \
	    { cat $(BUILD)/configure.log; exit 1; }; \
	else $(RELEASE_TREE) cmake --preset release; fi

# BUILD_TARGETS: what to build (default everything).
BUILD_TARGETS ?=
build:
	@$(PACKAGES) $(NEEDS)
	@$(configure)
	$(RELEASE_TREE) cmake --build --preset release -j $(JOBS) $(if $(BUILD_TARGETS),--target $(BUILD_TARGETS))

# The demo builds what it runs (the program and the preview), quietly: the build's lines
# are shown only when it fails.
demo:
	@$(PACKAGES) demo
	@mkdir -p $(BUILD); log=$(BUILD)/demo-build.log; \
	echo "Building the program (its output goes to $$log)"; \
	if ! $(MAKE) --no-print-directory build NEEDS=demo BUILD_TARGETS=demo_programs >$$log 2>&1; then \
	  cat $$log; echo "demo: the build failed, its output is above" >&2; exit 1; fi
	@examples/demo.sh $(BUILD)

test: NEEDS = test
test: build
	$(RELEASE_TREE) ctest --preset release -j $(JOBS)

# QVCALL.COM and quorvane --serve in Debian's dosbox with no display (tests/dos/): the
# example day with a DOSBox for each call, two DOSBoxes at once, a DOS date behind the
# host's, a killed DOSBox's request, one node's lock held, QVCALL alone and its arguments;
# and QUORVANE.EXE (make dos) by itself in dosbox: the example day call by call at each
# call's time against the native day, a failed run's screen, the refusal on a 386.
.PHONY: dos-test

dos-test: NEEDS = dos-test
dos-test: build dos
	$(RELEASE_TREE) ctest --preset dos-test

# ---- DOS itself: QUORVANE.EXE for a 486 or later, built with Debian's 32-bit g++ (the
# i686 cross compiler) and the project's own start-up and runtime (dos/runtime/) in a
# build folder of its own (cmake/dos-i486.cmake, the dos preset). A phony target: the
# folder dos/ exists.
DOS_BUILD ?= build-dos
DOS_TREE = $(call tree,build-dos,$(DOS_BUILD))

.PHONY: dos bench-dos

dos:
	@$(PACKAGES) dos
	$(DOS_TREE) cmake --preset dos
	$(DOS_TREE) cmake --build --preset dos -j $(JOBS)

# A call's time in dosbox against an empty DOSBox session: the example day's last call and
# one with a 10 MB callers log (bench/dos.sh; a benchmark, not a test).
bench-dos: NEEDS = bench-dos
bench-dos: dos
	bench/dos.sh $(DOS_BUILD)

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer, in a
# build directory of its own (the DOS tests, which preload libfaketime into the server, are
# make dos-test's). The sanitize preset's compiler is clang-14; SANITIZE_CXX names another.
SANITIZE_BUILD ?= build-asan
SANITIZE_CXX ?=
SANITIZE_TREE = $(call tree,build-asan,$(SANITIZE_BUILD))
# $(call compiler,CXX): the configure option for a compiler other than the preset's.
compiler = $(if $(1),-DCMAKE_CXX_COMPILER=$(1))

.PHONY: test-sanitize

test-sanitize:
	@$(PACKAGES) test-sanitize
	$(SANITIZE_TREE) cmake --preset sanitize $(call compiler,$(SANITIZE_CXX))
	$(SANITIZE_TREE) cmake --build --preset sanitize -j $(JOBS)
	$(SANITIZE_TREE) ctest --preset sanitize -j $(JOBS)

# The line reader's threads under ThreadSanitizer, in a build directory of its own: every
# test, each line reader a test makes starting its threads before its first block
# (QUORVANE_TEST_READ_AHEAD, tests/support/read_ahead_setting.cpp), so that the readers of
# every file a test reads (the configuration, the drop file, the exclude list, the
# templates, the setup check's) run with them: the unit tests with one thread, then with
# two, the whole runs' tests (their in-process runs, and the program built with the
# sanitizer) with two. TSAN_TESTS narrows the run (a gtest filter); TSAN_CXX names a compiler
# other than the tsan preset's clang-14. (`ctest --preset tsan` is the last run through
# ctest, a process a test.)
TSAN_BUILD ?= build-tsan
TSAN_TESTS ?= *
TSAN_CXX ?= $(SANITIZE_CXX)
TSAN_TREE = $(call tree,build-tsan,$(TSAN_BUILD))
tsan_run = TSAN_OPTIONS=halt_on_error=1 QUORVANE_TEST_READ_AHEAD=0:$(1) \
  $(TSAN_BUILD)/$(2) --gtest_brief=1 --gtest_filter='$(TSAN_TESTS)'

.PHONY: test-tsan

test-tsan:
	@$(PACKAGES) test-tsan
	$(TSAN_TREE) cmake --preset tsan $(call compiler,$(TSAN_CXX))
	$(TSAN_TREE) cmake --build --preset tsan -j $(JOBS)
	@echo "test-tsan: the unit tests, every line reader with 1 thread from its first block"
	$(call tsan_run,1,unit_tests)
	@echo "test-tsan: the unit tests, every line reader with 2 threads from its first block"
	$(call tsan_run,2,unit_tests)
	@echo "test-tsan: the whole runs' tests, every line reader with 2 threads from its first block"
	$(call tsan_run,2,run_tests)

clean:
	rm -rf $(BUILD)

# ---- Installing: the program, quorvane-preview where it is built, their man pages, the
# README and the example BBS, under PREFIX (inside DESTDIR when it is set).
PREFIX ?= /usr/local

install: NEEDS = install
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# ---- Debian packages of the same install, made by CPack, in $(BUILD)/dist/ beside the
# release archives; SHA256SUMS there keeps its other lines and gets the packages' own.
DIST = $(BUILD)/dist

deb: NEEDS = deb
deb: build dos
	rm -rf $(BUILD)/cpack
	cd $(BUILD) && cpack -G DEB --config CPackConfig.cmake >cpack.log 2>&1 || \
	  { cat cpack.log; exit 1; }
	mkdir -p $(DIST)
	mv $(BUILD)/cpack/*.deb $(DIST)/
	cd $(DIST) && { if [ -f SHA256SUMS ]; then grep -v '\.deb$$' SHA256SUMS; fi; \
	  sha256sum *.deb; } | sort -k 2 >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS
	@cd $(DIST) && ls -l *.deb && cat SHA256SUMS

# ---- Fuzzing: libFuzzer harnesses in fuzz/, built with clang in a build directory of
# their own (the fuzz preset; FUZZ_CXX names a compiler other than its clang-14), each run
# for FUZZ_SECONDS over a copy of its seed corpus (fuzz/run.sh).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CXX ?=
FUZZ_TREE = $(call tree,build-fuzz,$(FUZZ_BUILD))

.PHONY: fuzz fuzz-short fuzz-build

fuzz-build:
	@$(PACKAGES) fuzz
	$(FUZZ_TREE) cmake --preset fuzz $(call compiler,$(FUZZ_CXX))
	$(FUZZ_TREE) cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-short:
	$(MAKE) fuzz FUZZ_SECONDS=10

# ---- Benchmark of the callers-log scan: a whole run, and one reading alone (no
# threads), against grep, wc and a bare read() of the same large logs,
# peak memory, and the micro-benchmarks when Google Benchmark is installed (bench/run.sh).
# A quick run: make bench BENCH_SIZES="10M 100M".
.PHONY: bench

bench: NEEDS = bench
bench: build
	$(RELEASE_TREE) cmake --build --preset release -j $(JOBS) --target bench_gen bench_timer \
	  bench_process_start bench_read_floor bench_quorvane_alone
	if $(RELEASE_TREE) cmake --build --preset release --target help | grep -q scan_benchmark; then \
	  $(RELEASE_TREE) cmake --build --preset release -j $(JOBS) --target scan_benchmark; fi
	bench/run.sh $(BUILD)

# ---- What QVCALL costs a BBS inside DOSBox: a DOSBox session of QVCALL calls against a
# running quorvane --serve, over the same session with empty batch lines
# (bench/qvcall_cost.sh; dosbox needed).
.PHONY: bench-qvcall

bench-qvcall: NEEDS = dos-test
bench-qvcall: build
	bench/qvcall_cost.sh $(BUILD)

# ---- Windows: one static 32-bit quorvane.exe cross-built with MinGW-w64 in a build folder
# of its own, the whole suite run under wine. Wine's prefix lives in that folder too; its
# server is started once for the whole run (else every test waits for it to let go of
# ctest's pipe) and stopped at the end, whatever the tests gave; wine's own services are
# started once, away from any pipe, so none of them holds a test's output open.
WINDOWS_BUILD ?= build-windows
WINDOWS_TREE = $(call tree,build-windows,$(WINDOWS_BUILD))
WINDOWS_WINE = env WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine WINEDEBUG=-all
WINDOWS_NEEDS = windows
# WINDOWS_TARGETS: what to build (default everything).
WINDOWS_TARGETS ?=

.PHONY: windows windows-build windows-wine

windows-wine:
	@$(PACKAGES) $(WINDOWS_NEEDS)
	mkdir -p $(WINDOWS_BUILD)
	test -f $(WINDOWS_BUILD)/wine/system.reg || $(WINDOWS_WINE) wineboot -i >/dev/null 2>&1
	$(WINDOWS_WINE) wineserver -k 2>/dev/null || true
	$(WINDOWS_WINE) wineserver -p
	$(WINDOWS_WINE) wineboot </dev/null >/dev/null 2>&1

windows-build: windows-wine
	$(WINDOWS_TREE) cmake --preset windows || { $(WINDOWS_WINE) wineserver -k; exit 1; }
	$(WINDOWS_TREE) cmake --build --preset windows -j $(JOBS) $(if $(WINDOWS_TARGETS),--target $(WINDOWS_TARGETS)) || \
	  { $(WINDOWS_WINE) wineserver -k; exit 1; }

windows: windows-build
	$(WINDOWS_TREE) ctest --preset windows -j $(JOBS); \
	  status=$$?; $(WINDOWS_WINE) wineserver -k; exit $$status

# The example day and a set of bad-input calls, played by the native program and by
# quorvane.exe under wine on one frozen clock: every file, screen and exit status the same.
# The native program's clock is frozen by libfaketime, preloaded with FAKETIME (not through
# the faketime wrapper, which fails where a killed process left its semaphore in /dev/shm
# under the same process id); wine's processes get a 32-bit preload library of the tests
# (tests/frozen_wall_clock.c, built by the wine-clock preset in a tree of its own inside the
# Windows one) that stands only the wall clock still, since Debian's libfaketime fakes the
# clocks wine's own waits are timed on, and wine then waits forever. The timeout only
# bounds a run that hangs all the same.
WINE_CLOCK_TREE = $(call tree,build-windows/wine-clock,$(WINDOWS_BUILD)/wine-clock)
FROZEN_WALL_CLOCK = $(WINDOWS_BUILD)/wine-clock/frozen_wall_clock.so
# Debian's libfaketime, for 64-bit and 32-bit processes alike ($LIB is the dynamic loader's).
LIBFAKETIME ?= /usr/$$LIB/faketime/libfaketime.so.1
FROZEN_AT = 2026-12-22 18:00:00
frozen_clock = env -u FAKETIME_SHARED 'LD_PRELOAD=$(LIBFAKETIME)' 'FAKETIME=$(FROZEN_AT)'

.PHONY: windows-demo-compare

windows-demo-compare: NEEDS = windows-demo-compare
windows-demo-compare: WINDOWS_NEEDS = windows-demo-compare
windows-demo-compare: BUILD_TARGETS = demo_programs
windows-demo-compare: WINDOWS_TARGETS = quorvane
windows-demo-compare: build windows-build
	$(WINE_CLOCK_TREE) cmake --workflow --preset wine-clock || { $(WINDOWS_WINE) wineserver -k; exit 1; }
	@if [ "$$($(frozen_clock) date '+%F %T' 2>&1)" != '$(FROZEN_AT)' ]; then \
	  echo "windows-demo-compare: the clock cannot be set: $(LIBFAKETIME), preloaded, does not" \
	    "set it (Debian: libfaketime)" >&2; $(WINDOWS_WINE) wineserver -k; exit 1; fi
	timeout 900 $(frozen_clock) \
	  examples/windows-compare.sh $(BUILD) $(WINDOWS_BUILD) $(FROZEN_WALL_CLOCK); \
	  status=$$?; $(WINDOWS_WINE) wineserver -k; exit $$status

# ---- 64-bit ARM Linux (Raspberry Pi): a cross build with Debian's g++-aarch64-linux-gnu in
# a build directory of its own, the whole suite run under qemu-aarch64 (qemu-user).
AARCH64_BUILD ?= build-aarch64
AARCH64_TREE = $(call tree,build-aarch64,$(AARCH64_BUILD))

.PHONY: aarch64

aarch64:
	@$(PACKAGES) aarch64
	$(AARCH64_TREE) cmake --preset aarch64
	$(AARCH64_TREE) cmake --build --preset aarch64 -j $(JOBS)
	$(AARCH64_TREE) ctest --preset aarch64 -j $(JOBS)

# ---- Release archives in build/dist/ (dist/make-dist.sh): the Linux programs for x86_64 and
# aarch64 linked statically and the Windows program (MinGW-w64), each built in a folder of
# its own, with the man page, the sysop's README, LICENSE and the example BBS; SHA256SUMS.
.PHONY: dist

dist:
	@$(PACKAGES) dist
	JOBS=$(JOBS) dist/make-dist.sh $(BUILD)/dist
