# The two everyday commands: `make run` (the intro) and `make test` (every test).
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= 4
PREFIX ?= /usr/local

.PHONY: deps deps-run build build-run run test test-sanitize ci install deb

deps:
	tools/install-deps.sh

deps-run:
	tools/install-deps.sh run

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# The fast path: only the intro's packages. A build folder made here leaves the tests out
# (-DQV_TESTS=OFF: no GoogleTest, libpng or FreeType needed); one made by `make test` keeps them.
build-run: deps-run
	[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TESTS=OFF

# Only the intro and the media generators it embeds are built. It writes its font and module
# files into its working directory and removes them at exit; it runs in $(BUILD)/run so the source
# tree stays clean.
run: build-run
	cmake --build $(BUILD) -j $(JOBS) --target qvvororeve1
	mkdir -p $(BUILD)/run
	cd $(BUILD)/run && ../app/qvvororeve1

# The programs, the launcher, the desktop entry, icons, metainfo and man pages under PREFIX.
install: build-run
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package $(BUILD)/deb/qvvororeve1_<version>_<arch>.deb (CPack; dependencies from
# dpkg-shlibdeps). Install it with `sudo apt-get install ./$(BUILD)/deb/qvvororeve1_*.deb`.
deb: build-run
	cmake --build $(BUILD) -j $(JOBS)
	cpack -G DEB --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/deb

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

ci: check-format test test-sanitize

# Every C and C++ file formatted by the committed .clang-format (`tools/check-format.sh --fix`
# formats them).
.PHONY: check-format
check-format: deps
	tools/check-format.sh

# Every fuzz target (clang's libFuzzer, address and undefined-behaviour sanitizers) for
# FUZZ_SECONDS each, seeded with the generated media; installs clang and libclang-rt-14-dev
# when they are missing.
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz:
	fuzz/run.sh $(FUZZ_SECONDS) $(BUILD)

# Windows: the intro cross-built with mingw-w64 from Debian's SDL2 and libopenmpt sources (built
# once into $(WINDOWS_BUILD)/deps), its media made by the native build's generators, tested under
# Wine; and the release archive $(WINDOWS_BUILD)/release/qvvororeve1-win64.zip.
WINDOWS_BUILD ?= build-windows
.PHONY: test-windows release-windows

test-windows: build
	tools/install-deps.sh windows
	tools/windows/build.sh --host $(BUILD) --jobs $(JOBS) --deps-jobs $(JOBS) $(WINDOWS_BUILD)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

release-windows: build
	tools/install-deps.sh windows
	tools/windows/release.sh --host $(BUILD) --jobs $(JOBS) --deps-jobs $(JOBS) $(WINDOWS_BUILD)

# The browser: the intro built with emscripten (SDL2 and libopenmpt from Debian's source packages,
# built once into $(WEB_BUILD)/deps), its media made by the native build's generators, as the
# static site $(WEB_BUILD)/site; test-web drives it with puppeteer-core in headless chromium and
# firefox-esr, the same checks in each (a browser that is not installed is skipped, saying so).
WEB_BUILD ?= build-web
.PHONY: web test-web

web: build
	tools/install-deps.sh web
	tools/web/build.sh --host $(BUILD) --jobs $(JOBS) --deps-jobs $(JOBS) $(WEB_BUILD)

test-web: web
	@command -v npm >/dev/null || { echo "test-web: npm missing (it comes with node)" >&2; exit 1; }
	[ -d tests/web/node_modules/puppeteer-core ] || (cd tests/web && npm ci --no-audit --no-fund)
	node tests/web/test.mjs --site $(WEB_BUILD)/site --harness $(BUILD)/tools/harness/show_harness \
	  --out $(WEB_BUILD)/test
