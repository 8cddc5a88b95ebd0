# The front door: `make run` and `make test` install what is missing, build, then run.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all bootstrap ui native build run test test-native test-ui test-sanitize bench fuzz install clean \
	format lint

all: build

bootstrap:
	@bash scripts/bootstrap.sh

# The page is built first: the executable embeds its production build.
ui: bootstrap
	@if [ -f ui/package.json ]; then cd ui && npm run build; fi

native: bootstrap ui
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build: native

run: build
	@exec $(BUILD)/quillmark

test: build
	@$(MAKE) --no-print-directory test-native test-ui

test-native:
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

test-ui:
	@if [ -f ui/package.json ]; then cd ui && npm test; fi

bench: build
	@if [ -f bench/run.sh ]; then bash bench/run.sh $(BUILD); else echo "No benchmarks yet."; fi

# The native suites built with AddressSanitizer and UndefinedBehaviorSanitizer, in their own folder.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
test-sanitize: bootstrap ui
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" \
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

# The checks of .clang-tidy over the application's sources, with the build's compile commands.
lint: build
	@run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet '^$(CURDIR)/src/.*\.cpp$$'

clean:
	rm -rf $(BUILD)
