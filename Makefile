# Thin front door: the work is in tools/ and CMake.
SHELL := /bin/bash
BUILD := build
AUTOMATION_BUILD := build/automation
APP := $(BUILD)/Tindrel Test.app
CMAKE_FLAGS ?=
export SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || echo 0)

.PHONY: all setup ui configure app build bundle automation development-automation run run-bundle stop-engine test bench lint clean install uninstall
.PHONY: test-sanitize fuzz

# The interface is built again only when a file under ui/ or the deployment values changed, so
# that an unchanged interface is not embedded and linked again either; `make ui` always builds.
UI_INPUTS := $(shell find ui deployment.json \( -path ui/node_modules -o -path 'ui/build*' -o -path ui/.svelte-kit \
  -o -path ui/test-results -o -path ui/playwright-report \) -prune -o -type f ! -name '*.timestamp-*' -print)
UI_BUILT := ui/build/index.html

# BUILD_TYPE=development (`make run BUILD_TYPE=development`): the development interface,
# ui/build-development, in a build folder of its own, build/development, beside the production one.
BUILD_TYPE ?= production
export TINDREL_BUILD_TYPE := $(BUILD_TYPE)
DEVELOPMENT_UI_BUILT := ui/build-development/index.html
ifeq ($(BUILD_TYPE),development)
  BUILD := build/development
  APP := $(BUILD)/Tindrel Test.app
  UI_BUILT := $(DEVELOPMENT_UI_BUILT)
  CMAKE_FLAGS += -DTINDREL_UI_BUILD_DIR=$(CURDIR)/ui/build-development
endif
DEVELOPMENT_AUTOMATION_BUILD := build/automation-development

all: bundle

setup:
	@tools/setup.sh

ui: setup
	cd ui && npm run build

$(UI_BUILT): $(UI_INPUTS) | setup
	cd ui && npm run build

configure: $(UI_BUILT)
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) $(TEST_CMAKE_FLAGS) >/dev/null

# What the bundle is made of; `make run`, `make bundle` and `make install` build nothing more.
app: configure
	cmake --build $(BUILD) --target tindrel-desktop tindrel-write-info-plist

# Everything, the tests, fuzz helpers and benchmarks included, for `make test` and `make bench`.
build: configure
	cmake --build $(BUILD)

bundle: app
	tools/bundle.sh $(BUILD) "$(APP)"

automation: $(UI_BUILT)
	cmake -S . -B $(AUTOMATION_BUILD) -G Ninja -DTINDREL_AUTOMATION=ON $(CMAKE_FLAGS) $(TEST_CMAKE_FLAGS) >/dev/null
	cmake --build $(AUTOMATION_BUILD) --target tindrel-desktop tindrel-write-info-plist
	tools/bundle.sh $(AUTOMATION_BUILD) "$(AUTOMATION_BUILD)/Tindrel Test.app"

# The automation variant with the development interface, for the end-to-end test of its screen.
ifneq ($(DEVELOPMENT_UI_BUILT),$(UI_BUILT))
$(DEVELOPMENT_UI_BUILT): $(UI_INPUTS) | setup
	cd ui && TINDREL_BUILD_TYPE=development npm run build
endif

development-automation: $(DEVELOPMENT_UI_BUILT)
	cmake -S . -B $(DEVELOPMENT_AUTOMATION_BUILD) -G Ninja -DTINDREL_AUTOMATION=ON $(CMAKE_FLAGS) $(TEST_CMAKE_FLAGS) \
	  -DTINDREL_UI_BUILD_DIR=$(CURDIR)/ui/build-development >/dev/null
	cmake --build $(DEVELOPMENT_AUTOMATION_BUILD) --target tindrel-desktop tindrel-write-info-plist
	tools/bundle.sh $(DEVELOPMENT_AUTOMATION_BUILD) "$(DEVELOPMENT_AUTOMATION_BUILD)/Tindrel Test.app"

# One `make run` at a time: a second one would write the bundle under the running app.
run:
	@mkdir -p $(BUILD); flock -n -o -E 75 $(BUILD)/.run.lock $(MAKE) --no-print-directory run-bundle || { \
	  status=$$?; [ $$status != 75 ] || echo "Another 'make run' is running from this checkout; stop it first (Ctrl-C in its terminal)." >&2; \
	  exit $$status; }

run-bundle: bundle
	tools/run.sh "$(APP)"

# The engine outlives the app; this stops the one that an app of this checkout launched.
stop-engine:
	@tools/stop-engine.sh

# Any compiler warning fails the test builds. The setting stays in each build folder's cache, so a
# later `make run` does not build everything again.
test: TEST_CMAKE_FLAGS := -DTINDREL_WARNINGS_AS_ERRORS=ON
test: build bundle automation development-automation
	tools/test.sh

# The native suite and the window tests again, on clang builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/sanitize, build/sanitize-automation); tools/test.sh runs it too.
test-sanitize: $(UI_BUILT)
	TINDREL_UI_BUILD_DIR=$(CURDIR)/$(patsubst %/,%,$(dir $(UI_BUILT))) tools/test-sanitize.sh

# Every libFuzzer target in fuzz/ for FUZZ_SECONDS (60 by default), in build/fuzz.
fuzz:
	tools/fuzz.sh

bench: build bundle automation development-automation
	bench/run.sh

lint: setup
	tools/lint.sh

# PREFIX=/opt (as root) for every user; the default is ~/.local, this user's own.
install: bundle
	tools/install.sh install "$(APP)"

uninstall:
	tools/install.sh uninstall

clean:
	rm -rf $(BUILD) ui/build ui/build-development ui/.svelte-kit
