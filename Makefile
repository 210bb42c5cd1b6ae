# make        optimised build into build/ (build/tavro, build/tavroctl, ...)
# make run    install what is missing, build, make a device root with a demo card, start
# make test   install what is missing, build with sanitizers into build-test/, run ctest
JOBS ?= $(shell nproc)
BUILD := build
TEST_BUILD := build-test
ROOT ?= $(BUILD)/root

.PHONY: all deps build build-tests run test bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF >/dev/null

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

$(TEST_BUILD)/build.ninja:
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTAVRO_SANITIZE=ON -DTAVRO_BENCH=OFF >/dev/null

build-tests: deps $(TEST_BUILD)/build.ninja
	@cmake --build $(TEST_BUILD) -j $(JOBS)

test: build-tests
	@cd $(TEST_BUILD) && TAVRO_LOG_STDERR=0 \
		ctest --output-on-failure -j $(JOBS) --timeout 900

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
