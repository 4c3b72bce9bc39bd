# Thin front end over CMake. `make run` and `make test` do all the set-up.
BUILD ?= build
BUILD_TYPE ?= Release
SANITIZE_BUILD ?= build-sanitize
CHECK_BUILD ?= build-check
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# The processors of cmake/processors.txt, as its reader gives them, each a target `make NAME`.
# A bad row stops every make, as it stops CMake and scripts/install-deps.
PROCESSORS := $(shell scripts/processors name)
ifneq ($(.SHELLSTATUS),0)
$(error cmake/processors.txt cannot be read, as scripts/processors says above)
endif
# clang's vectorizer does best on the library scan; the fuzzer needs clang too. Where clang++
# is not installed, the system's C++ compiler. A compiler named in the environment or on the
# command line comes first.
ifeq ($(origin CXX),default)
export CXX = $(if $(shell clang++ --version 2>/dev/null),clang++,c++)
endif

.PHONY: all run check test sanitize dos dosbox windows wine $(PROCESSORS) bench fuzz install \
	package dist clean web FORCE
FUZZ_SECONDS ?= 300

all: $(BUILD)/maravox

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

$(BUILD)/maravox: $(BUILD)/Makefile FORCE
	cmake --build $(BUILD) -j $(JOBS) --target maravox

# Makes TARGET, showing its output only when it fails: `$(call quietly,TARGET)`.
quietly = log=$$(mktemp) && $(MAKE) --no-print-directory $(1) > $$log 2>&1 \
	|| { cat $$log; rm -f $$log; exit 1; }; rm -f $$log

# Builds the Linux program alone, showing the build's output only when it fails, and runs it.
run:
	@$(call quietly,$(BUILD)/maravox)
	@cd examples && ../$(BUILD)/maravox

# Installs into $(DESTDIR)$(PREFIX), as `cmake --install $(BUILD) --prefix PREFIX` does.
install: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target programs
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)'

# The packages (Debian, RPM, DOS, Windows, static Linux programs, the source tarball) and
# their SHA256SUMS, in $(BUILD)/packages.
# Configures again first: a build folder older than the package rules knows no such target.
package: $(BUILD)/Makefile
	cmake -S . -B $(BUILD) > /dev/null
	cmake --build $(BUILD) -j $(JOBS) --target packages

# The source tarball alone, $(BUILD)/packages/maravox-<version>.tar.gz, from the commit
# checked out.
dist: $(BUILD)/Makefile
	cmake -S . -B $(BUILD) > /dev/null
	cmake --build $(BUILD) --target source_package

# The contributor's loop: the Linux program and every test that needs no emulator, package,
# browser or other processor (the unit tests, the program end to end, the POSIX back end, the
# documents, the format), in a release build of its own without them
# (MARAVOX_EMULATOR_TESTS=OFF). It installs nothing; `make test` remains the whole check.
check:
	cmake -S . -B $(CHECK_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DMARAVOX_EMULATOR_TESTS=OFF
	cmake --build $(CHECK_BUILD) -j $(JOBS)
	cd $(CHECK_BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# Every test, on the release build and again under AddressSanitizer and UBSan, where a short
# fuzz run joins them. What the tests need is installed first, and the build configured again,
# so that a build folder that `make run` left gets every build that the tools allow.
# CTEST_ARGS goes to ctest, such as `CTEST_ARGS='-E NAME'`.
test:
	scripts/install-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	$(MAKE) sanitize
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARAVOX_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

# Fuzzes the text-mode input for FUZZ_SECONDS, keeping what it finds in the build's corpus.
fuzz: sanitize
	mkdir -p $(SANITIZE_BUILD)/fuzz-corpus
	cd $(SANITIZE_BUILD) && tests/text_input_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=20000 \
		fuzz-corpus ../tests/fuzz/seeds

# The DOS program, build/MARAVOX.COM.
dos: $(BUILD)/Makefile
	cmake --build $(BUILD) --target dos

# Opens the DOS program in a DOSBox window, on the sample library.
dosbox: dos
	rm -rf $(BUILD)/dosbox-drive && mkdir -p $(BUILD)/dosbox-drive
	cp $(BUILD)/MARAVOX.COM $(BUILD)/dosbox-drive/
	cp examples/patchlib.dat $(BUILD)/dosbox-drive/PATCHLIB.DAT
	dosbox -c "mount c $(abspath $(BUILD)/dosbox-drive)" -c "c:" -c "MARAVOX"

# The browser page, $(BUILD)/web: serve it with `python3 -m http.server -d $(BUILD)/web`.
# Configures again first, as `package` does.
web: $(BUILD)/Makefile
	cmake -S . -B $(BUILD) > /dev/null
	cmake --build $(BUILD) --target web

# The Windows program, build/maravox.exe.
windows: $(BUILD)/Makefile
	cmake --build $(BUILD) --target windows

# Runs the Windows program under Wine, on the sample library; like `make run`, it shows the
# build's output only if the build fails.
wine:
	@$(call quietly,windows)
	@$(BUILD)/run-wine

# The Linux program for a processor of cmake/processors.txt, $(BUILD)/NAME/maravox, cross-built
# with Debian's toolchain, and every test of it: `make arm64`, then
# `cd build && ctest -R '^arm64[._]'` runs them. Configures again first, as `package` does: a
# build folder older than the row knows no such target.
$(PROCESSORS): $(BUILD)/Makefile
	cmake -S . -B $(BUILD) > /dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $@

# Times the program against cat on a 1 GiB library (made once, in BENCH_DIR) and reports its
# peak memory. BENCH_DIR on another filesystem takes the figures there: `make bench
# BENCH_DIR=/mnt/xfs/bench`.
BENCH_DIR ?= bench/data
bench: $(BUILD)/maravox
	cmake --build $(BUILD) -j $(JOBS) --target maravox_bench
	$(BUILD)/maravox_bench $(BUILD)/maravox '$(BENCH_DIR)'

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(CHECK_BUILD)

FORCE:
