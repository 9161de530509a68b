# Kithra — see README.md. Every target installs what is missing first.
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

.PHONY: all setup ui build run test bench cloud clean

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

test: build
	scripts/test.sh

bench: build
	scripts/bench.sh

cloud: setup
	@scripts/cloud.sh

clean:
	rm -rf build ui/dist cloud/dist
