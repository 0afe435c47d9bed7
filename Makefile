# The two commands a newcomer needs are `make demo` and `make test`.
BUILD  := build
NATIVE := $(BUILD)/native
WIN    := $(BUILD)/win32
FUZZ   := $(BUILD)/fuzz
# The shipped native tool: no sanitizers.
RELEASE := $(BUILD)/release
JOBS   ?= $(shell nproc)
EXE    := VlmSkf_rus_dialogs_v2.2.exe

.PHONY: setup native credits win32-configure win32 dist release check-reproducible test demo bench-programs bench bench-startup fuzz-build fuzz soak

setup:
	tools/setup.sh

native:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Debug -DVLM_SANITIZE=ON
	cmake --build $(NATIVE) -j $(JOBS)

# The credits window's picture follows the names in res/credits.txt: it is
# redrawn when they differ from those it was drawn with.
credits:
	@cmp -s res/credits.txt res/credits.drawn || tools/make_pictures.sh --credits

win32-configure: native credits
	cmake -S . -B $(WIN) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DSETS_DIR=$(CURDIR)/$(NATIVE)/sets

win32: win32-configure
	cmake --build $(WIN) -j $(JOBS)

dist: win32-configure
	cmake --build $(WIN) -j $(JOBS) --target vlmskf_rus
	mkdir -p dist
	cp $(WIN)/ui/$(EXE) dist/$(EXE)
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS) --target vlmskf-rus
	cp $(RELEASE)/tools/vlmskf_rus/vlmskf-rus dist/vlmskf-rus

# What a player downloads: the two programs, a read-me and their sums, in
# one zip whose bytes depend on the commit alone.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || echo 0)
release: dist
	SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) python3 tools/make_release.py dist res/players_readme.txt dist/VlmSkf_rus_dialogs_v2.2.zip

# Builds the products again in another folder and compares them with dist/.
check-reproducible: dist
	tools/check_reproducible.sh $(JOBS)

test: win32 dist fuzz-build check-reproducible
	ctest --test-dir $(NATIVE) --timeout 600 --output-on-failure -j $(JOBS)
	ctest --test-dir $(FUZZ) -L fuzz --timeout 900 --output-on-failure -j 3
	ctest --test-dir $(WIN) --timeout 600 --output-on-failure

fuzz-build:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLM_FUZZ=ON
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers

# Longer fuzzing than `make test` does (the damaged-backup fuzz included);
# then commit tests/fuzz/corpus.
FUZZ_MINUTES ?= 10
fuzz: fuzz-build native
	VLM_DAMAGE_CASES=20000 $(NATIVE)/tests/native/core_tests --gtest_filter='DamagedBackups.*'
	tests/fuzz/grow-corpus.sh $(FUZZ) $(FUZZ_MINUTES)

# Longer random walks than `make test` takes: installs, removes, faults,
# power cuts and game updates in sequence. A failing walk prints its steps.
SOAK_WALKS ?= 2000
soak: native
	VLM_SEQUENCE_WALKS=$(SOAK_WALKS) VLM_SEQUENCE_STEPS=100 \
	  $(NATIVE)/tests/native/core_tests --gtest_filter='Sequences.*'

demo: setup dist
	tools/demo.sh

# The programs both benches run.
bench-programs: dist
	cmake --build $(RELEASE) -j $(JOBS) --target make_game full_copy measure packset limit_install install_from_sets store_search check_archives
	cmake --build $(WIN) -j $(JOBS) --target remove_clicker bare_start bare_install

# Not part of `make test`: it writes several GiB and takes minutes.
bench: bench-programs
	python3 tools/bench/bench.py --release $(RELEASE) --win $(WIN) --dist dist

# The executable's start-up rows of `make bench` alone, on the small game.
bench-startup: bench-programs
	python3 tools/bench/bench.py --release $(RELEASE) --win $(WIN) --dist dist --startup-only

# Pictures of the windows, taken under Wine and Xvfb: $(BUILD)/screenshots.
.PHONY: screenshots
screenshots: win32
	tools/screenshots.sh $(WIN) $(BUILD)/screenshots
