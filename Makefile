# The two commands of README.md, and the helpers around them.
BUILD        := build
PRESET       := default
FUZZ_SECONDS := 60
# Chromium will not start as root with its sandbox on; users never run as root.
ROOT_ENV     := $(if $(filter 0,$(shell id -u)),QTWEBENGINE_DISABLE_SANDBOX=1)
# Each engine test runs Chromium's processes beside its own: more tests at once than the
# machine has processors slow them past their waits.
TEST_JOBS    := $(shell n=$$(nproc); [ "$$n" -lt 8 ] && echo "$$n" || echo 8)
# Warnings fail the build in CI, which sets CI; a developer sees them as warnings.
WERROR       ?= $(if $(CI),ON,OFF)

.PHONY: all deps configure build run test test-asan fuzz soak bench screenshots dist \
        install-desktop format clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) -DKELVANE_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) --parallel

# Only the program: the tests, benchmarks and tools are built by the targets that use them.
# Started from data/, so its config.ini is the one read; bookmarks go beside the program.
# Without a display Qt would abort with its own words; the program is built either way.
run: configure
	@cmake --build $(BUILD) --parallel --target kelvane
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	  echo "Kelvane needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); it is built: start it there with 'cd data && ../$(BUILD)/src/kelvane'." >&2; \
	  exit 1; fi
	cd data && $(ROOT_ENV) ../$(BUILD)/src/kelvane

# Everything CI checks: the suite, the suite again under the sanitizers, a short fuzz run.
test: build
	ctest --preset $(PRESET) -j$(TEST_JOBS)
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=10

test-asan: deps
	@cmake --preset asan -DKELVANE_WERROR=$(WERROR) >/dev/null
	@cmake --build build-asan --parallel
	ctest --preset asan -j$(TEST_JOBS)

fuzz: deps
	scripts/fuzz $(FUZZ_SECONDS)

soak: build
	ctest --preset soak

bench: build
	scripts/bench $(BUILD)

screenshots: build
	scripts/screenshots $(BUILD)

dist: build
	scripts/dist $(BUILD)

install-desktop: build
	scripts/install-desktop $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan build-fuzz
