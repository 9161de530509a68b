# Kithra — see README.md. Every target installs what is missing first.
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

.PHONY: all setup ui build run lint format test soak bench cloud package clean

all: build

setup:
	@scripts/setup.sh

ui: setup
	cd ui && npm run build

build: ui
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	cmake --build build -j$(JOBS)

run: build
	scripts/run.sh

# Formatters and linters over the whole tree (clang-tidy reads the build's compile commands).
lint: build
	scripts/lint.sh

format: setup
	scripts/lint.sh --fix

test: lint
	scripts/test.sh

# A long randomized run of devices syncing through the local cloud; SOAK_OPS operations, KITHRA_SEED to replay.
SOAK_OPS ?= 5000
soak: build
	cd cloud && npm run --silent build
	cd ui && KITHRA_SOAK=$(SOAK_OPS) npx vitest run --config vitest.integration.config.ts tests/integration/convergence.test.ts

bench: build
	scripts/bench.sh

# build/kithra_<version>_<arch>.deb, checked by lintian.
package: build
	cd build && cpack -G DEB
	lintian --fail-on error build/kithra_*.deb

cloud: setup
	@scripts/cloud.sh

clean:
	rm -rf build ui/dist cloud/dist
