BUILD_DIR ?= build
SAMPLE ?= samples/Seaside.vorrind
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: deps test-deps build run test test-sanitized install uninstall clean

# What building and running need; the tests' own packages come with `make test`.
deps:
	bash scripts/install-deps.sh

test-deps:
	bash scripts/install-deps.sh --test

# A first configuration leaves the tests out, so building needs none of their packages; a build
# folder `make test` configured keeps them.
build: deps
	cmake -S . -B $(BUILD_DIR) $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DBUILD_TESTING=OFF)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/shell/tidelumine $(SAMPLE)

test: test-deps
	cmake -S . -B $(BUILD_DIR) -DBUILD_TESTING=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, in its own folder.
test-sanitized:
	JOBS=$(JOBS) bash scripts/test-sanitized.sh

# Installs what `make build` (or `make test`) built, the programs without their debugging
# information; it installs no packages and configures nothing.
install:
	DESTDIR="$(DESTDIR)" bash scripts/install-tree.sh install $(BUILD_DIR) $(PREFIX)

# Removes the files the last `make install` put in place and the folders it made that are left
# empty (give the same DESTDIR).
uninstall:
	DESTDIR="$(DESTDIR)" bash scripts/install-tree.sh uninstall $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
