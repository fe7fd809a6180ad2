# Top-level entry points. `make demo` builds the native tree (all the demo runs) and runs the
# main job; `make test` builds everything and runs every suite (native, sanitizers, Windows DLL
# under Wine).
JOBS ?= $(shell nproc)
NATIVE := build/native
ASAN := build/native-asan
WIN32 := build/win32

.PHONY: deps demo test native asan win32 test-native test-asan test-win32 test-fuzz bench clean

deps:
	bash tools/install-deps.sh

native: deps
	cmake --preset native >/dev/null
	cmake --build $(NATIVE) -j$(JOBS)

asan: deps
	cmake --preset native-asan >/dev/null
	cmake --build $(ASAN) -j$(JOBS)

win32: deps
	cmake --preset win32 >/dev/null
	cmake --build $(WIN32) -j$(JOBS)

demo: native
	bash tools/demo.sh

test-native: native
	ctest --test-dir $(NATIVE) --output-on-failure -j$(JOBS)

test-asan: asan
	ctest --test-dir $(ASAN) --output-on-failure -j$(JOBS)

test-win32: win32
	ctest --test-dir $(WIN32) --output-on-failure -j4

# The libFuzzer targets, 20 s each from their corpora (tools/run-fuzzers.sh --long: 10 min each).
test-fuzz: deps
	bash tools/run-fuzzers.sh

test: test-native test-asan test-win32 test-fuzz
	@echo "all suites passed (native, native-asan, win32 under Wine, fuzzers)"

# Two cores of their own for the Python threads check (taskset -c).
BENCH_CORES ?= 0,1
bench: native
	$(NATIVE)/bench/fft_bench
	$(NATIVE)/bench/process_bench
	$(NATIVE)/bench/control_bench
	taskset -c $(BENCH_CORES) env PYTHONPATH=$(NATIVE)/python /usr/bin/python3 bench/python/threads_bench.py
	/usr/bin/python3 bench/cancel/cancel_vs_python.py --host $(NATIVE)/host/quenbar-host \
		--python-path $(NATIVE)/python

clean:
	rm -rf build
