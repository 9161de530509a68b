# Kithra — see README.md. Every target installs what is missing first.
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

.PHONY: all setup ui build run lint format test test-busy soak bench cloud cloud-package web web-serve package clean fuzz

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

# The same run with every core kept busy beside it, as on a loaded laptop or a shared CI machine.
test-busy: lint
	stress-ng --cpu $(JOBS) --quiet & trap 'kill $$!' EXIT; scripts/test.sh

# A long randomized run of devices syncing through the local cloud (SOAK_OPS operations), then the
# real window killed SOAK_CRASHES times while it writes and syncs; KITHRA_SEED to replay.
SOAK_OPS ?= 5000
SOAK_CRASHES ?= 200
soak: build
	cd cloud && npm run --silent build
	cd ui && KITHRA_SOAK=$(SOAK_OPS) npx vitest run --config vitest.integration.config.ts tests/integration/convergence.test.ts
	KITHRA_CRASH_RUNS=$(SOAK_CRASHES) KITHRA_BIN=$(CURDIR)/build/kithra scripts/private-network.sh scripts/with-xvfb.sh \
	  node --test --test-concurrency=1 --test-reporter=spec host/tests/crash/

# The fuzz targets (host/fuzz), FUZZ_SECONDS each, in their own clang build (build/fuzz); fails on
# any crash, leak or sanitizer report. `make test` runs them a few seconds each.
FUZZ_SECONDS ?= 60
fuzz: setup
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh

bench: build
	scripts/bench.sh

# build/kithra_<version>_<arch>.deb, checked by lintian.
package: build
	cd build && cpack -G DEB
	lintian --fail-on error build/kithra_*.deb

cloud: setup
	@scripts/cloud.sh

# build/kithra-server_<version>_all.deb: the sync server as a systemd service, checked by lintian.
cloud-package: setup
	scripts/cloud-package.sh

# The interface alone, as static files for any web host (build/web/), working on the cloud named by
# the build settings KITHRA_SUPABASE_URL and KITHRA_SUPABASE_ANON_KEY (default: the local cloud).
web: setup
	cd ui && npm run --silent build -- --outDir ../build/web --emptyOutDir

# build/web on this machine only, at http://127.0.0.1:$(WEB_PORT)/ (an origin the local cloud allows).
WEB_PORT ?= 4173
web-serve: web
	node ui/web/serve.mjs --root build/web --port $(WEB_PORT)

clean:
	rm -rf build ui/dist cloud/dist
