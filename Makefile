# The front door: `make run` and `make test` install what is missing, build, then run.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all bootstrap ui native build run test test-native test-ui bench fuzz install clean format lint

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

fuzz:
	@if [ -f tests/fuzz/build.sh ]; then bash tests/fuzz/build.sh; else echo "No fuzz targets yet."; fi

install: build
	@if [ -f packaging/install.sh ]; then bash packaging/install.sh $(BUILD); else echo "No packaging yet."; fi

format:
	@git ls-files '*.cpp' '*.hpp' | xargs -r clang-format -i

# The checks of .clang-tidy over the application's sources, with the build's compile commands.
lint: build
	@run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet '^$(CURDIR)/src/.*\.cpp$$'

clean:
	rm -rf $(BUILD)
