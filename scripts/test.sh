#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GUI tests on a private Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# the program's Python modules: no unused or undefined names
pyflakes3 mycore/python/*.py
# the window and the dialogs hold no interpreter values: none of its headers there
if grep -rlE 'pybind11|py::|Python\.h|myutil/pyhost\.h|mycore/(PyValues|PyCore|FrameAccess)\.h' mainprogram mymodule; then
  echo "the files above reach the interpreter's headers or values" >&2
  exit 1
fi
bash scripts/build.sh

# The program again with the local regex service built in (a build setting,
# off in the main build): its service tests run against that build.
if [ ! -f build-regexserver/build.ninja ]; then
  cmake -S . -B build-regexserver -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZERAV_REGEX_LOCAL_SERVER=ON
fi
cmake --build build-regexserver --target datazerav test_regexserver
ctest --test-dir build-regexserver --output-on-failure -R '^regexserver$'

# The regex builder's fuzz target (clang, libFuzzer), one minute from its seeds;
# a finding ends the run with the input that caused it in build-fuzz/.
if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZERAV_FUZZ=ON
fi
cmake --build build-fuzz
mkdir -p build-fuzz/corpus
echo "Fuzzing the regex builder for 60 s"
build-fuzz/fuzz/fuzz_regex -max_total_time=60 -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict=fuzz/regex.dict -artifact_prefix=build-fuzz/ -print_final_stats=1 build-fuzz/corpus fuzz/seeds

# every test program starts its own Xvfb (scripts/with-xvfb.sh)
ctest --test-dir build --output-on-failure -j "$(nproc)"
