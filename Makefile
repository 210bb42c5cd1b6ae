# make        optimised build into build/ (build/tavro, build/tavroctl, ...)
# make run    install what is missing, build, make a device root with a demo card, start
# make test   install what is missing, build with sanitizers into build-test/, run ctest
# make format-check  fails listing every tracked C/C++ file clang-format would change
JOBS ?= $(shell nproc)
BUILD := build
TEST_BUILD := build-test
ROOT ?= $(BUILD)/root

.PHONY: all deps build build-tests run test bench fuzz clean format-check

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
	rm -rf $(BUILD) $(TEST_BUILD) build-fuzz
