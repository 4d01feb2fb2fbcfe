# Thin front door: the work is in tools/ and CMake.
SHELL := /bin/bash
BUILD := build
AUTOMATION_BUILD := build/automation
APP := $(BUILD)/Tindrel Test.app
CMAKE_FLAGS ?=
export SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || echo 0)

.PHONY: all setup ui build bundle automation run test bench lint clean

all: bundle

setup:
	@tools/setup.sh

ui: setup
	cd ui && npm run build

build: ui
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)

bundle: build
	tools/bundle.sh $(BUILD) "$(APP)"

automation: ui
	cmake -S . -B $(AUTOMATION_BUILD) -G Ninja -DTINDREL_AUTOMATION=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(AUTOMATION_BUILD) --target tindrel-desktop tindrel-write-info-plist
	tools/bundle.sh $(AUTOMATION_BUILD) "$(AUTOMATION_BUILD)/Tindrel Test.app"

run: bundle
	tools/run.sh "$(APP)"

test: bundle automation
	tools/test.sh

bench: bundle automation
	bench/run.sh

lint: setup
	tools/lint.sh

clean:
	rm -rf $(BUILD) ui/build ui/.svelte-kit
