# The front door: `make run` and `make test` install what is missing, build, then run.
# Two build folders that never share a configuration: BUILD is the release build that `make run`
# starts and `make install` installs, without the test-only hooks; TEST_BUILD is the one the suites
# and benchmarks use, with them.
BUILD ?= build
TEST_BUILD ?= build-test
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# A command the builds' compilers run under; `make test` lowers their priority (see test).
NICE ?=

.PHONY: all bootstrap bootstrap-system bootstrap-npm ui native build test-build release-hook-free release-layers \
	test-layers run test test-builds test-native test-ui test-ui-unit test-ui-e2e test-sanitize bench \
	fuzz install clean format lint

all: build

# The Debian packages, then the npm workspaces (which may need the Node.js the first step installs).
bootstrap: bootstrap-npm

bootstrap-system:
	@bash scripts/bootstrap.sh system

bootstrap-npm: bootstrap-system
	@bash scripts/bootstrap.sh npm

# The page is built first: the executable embeds its production build. It is built again only when
# one of its sources is newer than the build, so an unchanged page is neither rebuilt nor embedded
# and linked anew.
ui: bootstrap-npm
	@if [ -f ui/package.json ]; then node ui/scripts/fresh-build.mjs; fi

# Both builds are optimised with line tables for debug information: a backtrace still names
# functions and lines, and a build costs a third less than with full debug information.
BUILD_FLAGS = -O2 -g1 -DNDEBUG
OPTIMISED = -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(BUILD_FLAGS)" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(BUILD_FLAGS)"
# The release build: the hooks are switched off whatever the folder was configured with before.
CONFIGURE_RELEASE = cmake -S . -B $(BUILD) -G Ninja -DQUILLMARK_TEST_HOOKS=OFF -DBUILD_TESTING=OFF \
	$(OPTIMISED) $(CMAKE_FLAGS) >/dev/null
# The test build: the suites and the executable, hooks on (the benchmarks only for `make bench`).
# The packaging suite inspects the release build in BUILD. The libraries without hooks are the same
# archives in both builds, so the test build links the release build's instead of compiling them again
# (QUILLMARK_LAYERS_FROM; test-layers builds the release build's libraries first).
CONFIGURE_TEST = cmake -S . -B $(TEST_BUILD) -G Ninja -DQUILLMARK_TEST_HOOKS=ON $(OPTIMISED) \
	-DQUILLMARK_RELEASE_DIR=$(abspath $(BUILD)) -DQUILLMARK_LAYERS_FROM=$(abspath $(BUILD)) \
	$(CMAKE_FLAGS) >/dev/null

# The layers' libraries hold nothing of the page, so they compile while the npm packages install
# and the page is built. Configured before the page exists, a build embeds the stand-in page until
# it is configured again below.
# The test build links the release build's libraries without hooks, so those come first.
release-hook-free: bootstrap-system
	@$(CONFIGURE_RELEASE)
	@$(NICE) cmake --build $(BUILD) -j $(JOBS) --target hook_free_libraries

release-layers: release-hook-free
	@$(NICE) cmake --build $(BUILD) -j $(JOBS) --target layer_libraries

test-layers: release-hook-free
	@$(CONFIGURE_TEST)
	@$(NICE) cmake --build $(TEST_BUILD) -j $(JOBS) --target layer_libraries

# The release build: only the executable (the suites are built in TEST_BUILD).
build: ui release-layers
	@$(CONFIGURE_RELEASE)
	@$(NICE) cmake --build $(BUILD) -j $(JOBS) --target quillmark

native: build

test-build: ui test-layers
	@$(CONFIGURE_TEST)
	@$(NICE) cmake --build $(TEST_BUILD) -j $(JOBS)

run: build
	@exec $(BUILD)/quillmark

# Three stages, each of which keeps every core busy on its own: side by side they only slowed one
# another (the browser suites' waits stretch under load) and took longer than one after the other.
# First the page and its unit suites beside both builds, whose compilers run at a lower priority, so
# the page's build and suites keep their pace while the compilers take every core left over; each
# one's output is printed whole once it has finished. Then the native suites, then the browser suites.
test: bootstrap-system
	@NICE="nice -n 10" $(MAKE) --no-print-directory -j 4 --output-sync=target test-ui-unit test-builds
	@$(MAKE) --no-print-directory test-native
	@$(MAKE) --no-print-directory test-ui-e2e

test-builds: build test-build

test-native:
	@ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS) --timeout 600

# The page's suites: lint, the build's shape and the unit suites, then the browser suites.
test-ui: test-ui-unit test-ui-e2e

test-ui-unit: ui
	@if [ -f ui/package.json ]; then cd ui && npm run test:page; fi

test-ui-e2e: ui
	@if [ -f ui/package.json ]; then cd ui && npm run test:e2e --if-present; fi

# Benchmarks use the test build: the desktop one reads the start-up marks only it has.
bench: test-build
	@cmake --build $(TEST_BUILD) -j $(JOBS) --target benchmarks
	@if [ -f bench/run.sh ]; then bash bench/run.sh $(TEST_BUILD); else echo "No benchmarks yet."; fi

# The test build once more with AddressSanitizer and UndefinedBehaviorSanitizer, in its own folder,
# and every native suite run against it.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
test-sanitize: build
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DQUILLMARK_TEST_HOOKS=ON \
		-DQUILLMARK_RELEASE_DIR=$(abspath $(BUILD)) -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" \
		-DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(SANITIZE_BUILD) --output-on-failure \
		-j $(JOBS) --timeout 600

# Every fuzz target in turn, FUZZ_SECONDS each (tests/fuzz/build.sh).
fuzz: bootstrap
	@bash tests/fuzz/build.sh

install: build
	@if [ -f packaging/install.sh ]; then bash packaging/install.sh $(BUILD); else echo "No packaging yet."; fi

format:
	@git ls-files '*.cpp' '*.hpp' | xargs -r clang-format -i

# The checks of .clang-tidy over the application's sources, and the page's lint (its layers:
# ui/eslint.config.js). The checks read each source's own compile command, so they take them from a
# configuration of the test build without unity batches (configured only, never built).
LINT_BUILD ?= build-lint
lint: ui
	@cmake -S . -B $(LINT_BUILD) -G Ninja -DQUILLMARK_TEST_HOOKS=ON -DCMAKE_UNITY_BUILD=OFF \
		$(CMAKE_FLAGS) >/dev/null
	@run-clang-tidy -p $(LINT_BUILD) -j $(JOBS) -quiet '^$(CURDIR)/src/.*\.cpp$$'
	@if [ -f ui/package.json ]; then cd ui && npm run lint; fi

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(SANITIZE_BUILD) $(LINT_BUILD)
