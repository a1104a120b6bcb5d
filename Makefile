# Front door: `make run` and `make test` do all set-up on a fresh Debian 12 machine.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Every build of the Makefile starts from nothing in CI: the libraries compile in unity batches.
UNITY ?= ON
CMAKE_FLAGS ?=
# Every build goes through ccache when it is installed, keyed so that a clone in another folder
# hits what a build of the same sources already compiled: paths under the checkout are hashed
# relative to it, the build folder's name is not hashed, and the debug information names the
# sources relative to the checkout. Only an accelerator: without ccache the build is the same.
# ccache is looked for when the build is configured, after `make deps` has installed it, so a
# fresh machine's first build fills the cache too.
CCACHE = $(shell command -v ccache 2>/dev/null)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# Precompiled headers and unity batches are cached only when ccache may trust their time stamps.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# A test file's hit hashes its folder's precompiled header (about 100 MB) again in every compiler
# process; the inode cache keeps each file's hash across processes, so a fresh checkout's test
# files are hits at a tenth of the processor time.
export CCACHE_INODECACHE := 1
# The header's bytes name the folder it was compiled in: a test file's key holds the sum that
# cmake/pch-sum-launch writes beside the header instead, the same in every checkout.
export CCACHE_PCH_EXTSUM := 1
CMAKE_FLAGS += $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
CMAKE_FLAGS += -DT3D_DEBUG_PREFIX_MAP=ON
# Most tests spend most of their time waiting (on their X server, the application, the stand-in
# agent, the slicing engine, timers): the suite's processor time is a small part of its tests'
# summed run time. ctest runs three times as many tests at once as there are cores (with twice
# as many, a two-core machine's cores stood idle for a fifth of the run), and the sanitizer
# passes, whose tests wait less and hold more memory, twice as many.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 3 )))
SANITIZE_TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
LSAN = LSAN_OPTIONS=suppressions=$(CURDIR)/.ci/lsan.supp

.PHONY: all deps configure build bench test run asan-configure asan-build sanitize tsan-configure tsan-build tsan fuzz clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DT3D_UNITY=$(UNITY) $(CMAKE_FLAGS)

# The application and the tests; the benchmarks are built by `make bench`.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target bench

# Headless whatever the desktop: GL tests draw offscreen, end-to-end tests start their own Xvfb.
test: build
	cd $(BUILD) && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen \
	  ctest --output-on-failure -j $(TEST_JOBS) --timeout 600

run: build
	scripts/run-app $(BUILD)

# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer serves both the sanitizer
# pass and the fuzz pass: its libraries carry libFuzzer's coverage instrumentation, so they are
# compiled once for the unit tests and the fuzz programs alike.
ASAN_BUILD = build-asan
asan-configure: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DT3D_SANITIZE=ON -DT3D_FUZZ=ON -DT3D_BENCH=OFF -DT3D_UNITY=$(UNITY) $(CMAKE_FLAGS)

# Everything the sanitizer and fuzz passes run, built (`.ci/run` builds it while the main tests run).
asan-build: asan-configure
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests fuzz_targets

# The unit tests again under the sanitizers (the GL tests are left out: Mesa's driver holds memory
# LeakSanitizer would report).
sanitize: asan-configure
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests
	cd $(ASAN_BUILD) && $(LSAN) ctest --output-on-failure -j $(SANITIZE_TEST_JOBS) --timeout 900 -L unit

# Every reader of outside bytes under libFuzzer, each for a few seconds from its seeds. Only the
# fuzz programs' own sources are compiled here: the libraries are the sanitizer pass's.
fuzz: asan-configure
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target fuzz_targets
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 -L fuzz

# The tests of the thread owners under ThreadSanitizer, each its own program: only their files
# are compiled. They run side by side, as the other passes' tests do.
TSAN_TESTS ?= core_workers_pool core_strutil formats3d_kit_data formats3d_reader_threads formats3d_y3d_large printing_job_removal printing_agent_link cloud_state_machine cloud_push_socket cloud_library cloud_task_queue cloud_font_group telemetry_sender
tsan-configure: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DT3D_TSAN=ON -DT3D_BENCH=OFF \
	  -DT3D_TEST_PROGRAMS=file -DT3D_UNITY=$(UNITY) $(CMAKE_FLAGS)

tsan-build: tsan-configure
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TESTS)

tsan: tsan-build
	cd build-tsan && ctest --output-on-failure -j $(SANITIZE_TEST_JOBS) --timeout 600 -R '^($(subst $() ,|,$(strip $(TSAN_TESTS))))$$'

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-tsan
