# make        optimised build into build/ (build/tavro, build/tavroctl, ...)
# make run    install what is missing, build, make a device root with a demo card, start
# make test   install what is missing, build with sanitizers into build-test/, run ctest
# make format-check  fails listing every tracked C/C++ file clang-format would change
# make arm    install what is missing, cross-build the programs and tests for the board
#             (32-bit ARM, hard float) into build-arm/
# make test-arm  the armhf tests under qemu, then the whole armhf player beside the x86-64
#             test build on one demo card (scripts/cross-smoke.py)
JOBS ?= $(shell nproc)
BUILD := build
TEST_BUILD := build-test
ARM_BUILD := build-arm
ROOT ?= $(BUILD)/root

.PHONY: all deps deps-arm build build-tests run test arm test-arm bench fuzz clean format-check

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: Makefile
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF \
		-DTAVRO_WERROR=ON >/dev/null

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

$(TEST_BUILD)/build.ninja: Makefile
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTAVRO_SANITIZE=ON -DTAVRO_BENCH=OFF -DTAVRO_WERROR=ON >/dev/null

build-tests: deps $(TEST_BUILD)/build.ninja
	@cmake --build $(TEST_BUILD) -j $(JOBS)

test: build-tests
	@cd $(TEST_BUILD) && TAVRO_LOG_STDERR=0 \
		ctest --output-on-failure -j $(JOBS) --timeout 900

deps-arm:
	@scripts/install-deps.sh scripts/packages-armhf.txt

$(ARM_BUILD)/build.ninja: Makefile cmake/armhf.cmake
	@cmake -S . -B $(ARM_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake \
		-DCMAKE_BUILD_TYPE=Release -DTAVRO_BENCH=OFF -DTAVRO_WERROR=ON >/dev/null

arm: deps deps-arm $(ARM_BUILD)/build.ninja
	@cmake --build $(ARM_BUILD) -j $(JOBS)

# The screens' picture digests are recorded from the x86-64 build: on ARM, FreeType's
# 32-bit fixed point and swscale's ARM code put a few pixels one step off, so those cases
# run on x86-64 only.
test-arm: arm build-tests
	@cd $(ARM_BUILD) && TAVRO_LOG_STDERR=0 \
		ctest --output-on-failure -j $(JOBS) --timeout 900 \
		-E '^(First|Russian|Japanese|History)?Looks[.]'
	@scripts/cross-smoke.py --reference $(TEST_BUILD) --build $(ARM_BUILD) \
		--emulator qemu-arm-static

format-check: deps
	@git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror

run: build
	@scripts/run.sh $(BUILD) $(ROOT)

bench: build
	@scripts/bench.sh $(BUILD)

fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_FUZZ=ON -DTAVRO_TESTS=OFF -DTAVRO_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(ARM_BUILD) build-fuzz
