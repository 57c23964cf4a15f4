# The two set-up commands: `make run` and `make test`.
# Both install what is missing from Debian's packages, then configure and build.

BUILD    ?= build
CONFIG   ?= RelWithDebInfo
# SANITIZE: OFF; ON for AddressSanitizer and UBSan; thread for ThreadSanitizer.
SANITIZE ?= OFF
JOBS     ?= $(shell nproc)
PACKAGES := $(shell grep -v '^\s*\#' tools/debian-packages.txt)
SUDO     := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

.PHONY: deps configure build run test test-shuffled clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

# Configures only a build folder that has not been configured, or was configured for another
# CONFIG or SANITIZE; the build itself reruns CMake when a CMakeLists.txt changes.
configure: deps
	@cache="$(BUILD)/CMakeCache.txt"; \
	if [ ! -f "$$cache" ] || \
	   ! grep -qx 'CMAKE_BUILD_TYPE:STRING=$(CONFIG)' "$$cache" || \
	   ! grep -qE '^TARVO_SANITIZE:[A-Z]+=$(SANITIZE)$$' "$$cache"; then \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(CONFIG) -DTARVO_SANITIZE=$(SANITIZE); \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program in a demo installation ($(DEMO), made by tools/demo_env when missing), as the full
# program for the demo's site: its first argument is the launch code of the demo's Tarvo.INI.
# The demo's mail server runs while the program does (tools/demo_env/run_demo.sh).
DEMO ?= $(BUILD)/demo

run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: there is no display (DISPLAY and WAYLAND_DISPLAY are empty)."; \
	  echo "Run the program on a virtual X server instead:"; \
	  echo "    xvfb-run -a make run"; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory deps
	@mkdir -p "$(BUILD)"; \
	if ! $(MAKE) --no-print-directory build > "$(BUILD)/make-run.log" 2>&1; then \
	  cat "$(BUILD)/make-run.log"; echo "make run: the build failed (log: $(BUILD)/make-run.log)"; exit 1; \
	fi
	@[ -e "$(DEMO)/Tarvo.INI" ] || ./$(BUILD)/tools/demo_env/demo_env "$(DEMO)"
	@bash tools/demo_env/run_demo.sh "$(DEMO)" "$(abspath $(BUILD))/app/tarvo"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every test program run whole, once, its cases in shuffled order, under the fixtures its cases
# need (tools/run_shuffled.py): a case that depends on what ran before it in the same process,
# or leaves the process or a print queue otherwise than it found them, fails here. SEED=n runs
# an order again.
test-shuffled: build
	/usr/bin/python3 tools/run_shuffled.py $(BUILD) --jobs $(JOBS) $(if $(SEED),--seed $(SEED))

clean:
	rm -rf $(BUILD)
