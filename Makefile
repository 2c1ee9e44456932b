# The two commands of README.md, and the helpers around them.
BUILD      := build
PRESET     := default
# Chromium will not start as root with its sandbox on; users never run as root.
ROOT_ENV   := $(if $(filter 0,$(shell id -u)),QTWEBENGINE_DISABLE_SANDBOX=1)

.PHONY: all deps configure build run test bench format clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) --parallel

# Started from data/, so its config.ini is the one read; bookmarks go beside the program.
run: build
	cd data && $(ROOT_ENV) ../$(BUILD)/src/kelvane

test: build
	ctest --preset $(PRESET)

bench: build
	$(BUILD)/bench/bench_core --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
