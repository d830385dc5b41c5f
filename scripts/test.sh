#!/usr/bin/env bash
# The whole test run, as CI runs it (.ci/run). Installs what the tests need
# (as root, through apt-get), checks the layout's include rules and the
# formatting, then configures, builds (warnings are errors) and tests each
# preset below (Linux, Windows under Wine, the sanitizers, the threads' stress
# test under ThreadSanitizer), makes the release files (scripts/package.sh) and
# tests them, and runs each fuzz target for a bounded time.
#
# Each stage prints one line: what it ran, how long it took, its verdict. Its
# output goes to a log under build/test-logs/; a failing stage also prints the
# log's tail and its path. The run ends with a table of the stages and the line
# "N passed, N failed" over all tests: each CTest test of the presets and of
# the release files (as CTest counts them: a test it skips is neither), each
# fuzz target, and the include and format checks. A stage that fails before
# any test of its own can run (a build, the release files) counts as one
# failed test, so that the last line says "0 failed" exactly when the run
# succeeds; the exit status is 0 then and 1 otherwise.
#
# QXRES_FUZZ_SECONDS sets the fuzzing time per target (default 60; 0 skips it).
# QXRES_JOBS sets the build and test jobs (default: all cores).
# An unformatted source fails the run (QXRES_FORMAT_GATE=0 only lists it, for
# a work in progress; the check then counts as no test).
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

# What the stages need: a command or a file to look for, and the Debian
# package that provides it.
packages=(
    cmake:cmake
    g++:g++
    ninja:ninja-build
    nm:binutils
    pkg-config:pkg-config
    /usr/src/googletest/CMakeLists.txt:googletest
    x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix
    /usr/lib/wine/wine64:wine64
    clang:clang
    /usr/bin/python3:python3
    msgfmt:gettext
    po2xliff:translate-toolkit
    /usr/share/iso-codes/json/iso_3166-1.json:iso-codes
    /usr/lib/python3/dist-packages/lxml:python3-lxml
    /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev
    llvm-dlltool:llvm
    lld-link:lld
    dpkg-shlibdeps:dpkg-dev
    file:file
    lintian:lintian
    man:man-db
    lexgrog:man-db
    git:git
    clang-format-14:clang-format-14
    chromium:chromium
    chromedriver:chromium-driver
    /usr/lib/python3/dist-packages/selenium:python3-selenium
    /usr/lib/python3/dist-packages/html5lib:python3-html5lib
    /usr/lib/python3/dist-packages/PIL:python3-pil
)

# The builds: each CMake preset is configured, built and tested in turn.
presets=(
    linux
    windows
    linux-sanitize
    linux-tsan
    linux-clang
)

# --stages: the stages' names, one per line, as the lines and the table below
# name them; nothing is run (the README's test holds its table to them).
if [ "${1:-}" = --stages ]; then
    printf '%s\n' packages "include rules" format
    for preset in "${presets[@]}"; do printf '%s\n' "$preset build" "$preset tests"; done
    printf '%s\n' "release files" "release tests: setup" "release tests" fuzz
    exit 0
fi

jobs=${QXRES_JOBS:-$(nproc)}
fuzz_seconds=${QXRES_FUZZ_SECONDS:-60}
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

passed=0
failed=0
rows=()
run_start=$EPOCHREALTIME

# Seconds since a start time taken from EPOCHREALTIME, as "12.3s" or "4m05s"
# (the locale may write its decimal point as a comma).
since() {
    local now=$EPOCHREALTIME start=$1
    local micro=$((10#${now//[.,]/} - 10#${start//[.,]/}))
    if ((micro < 60000000)); then
        printf '%d.%ds' $((micro / 1000000)) $((micro / 100000 % 10))
    else
        printf '%dm%02ds' $((micro / 60000000)) $((micro / 1000000 % 60))
    fi
}

# row STAGE TIME VERDICT: prints the stage's line and keeps it for the table.
row() {
    local line
    line=$(printf '%-22s %7s  %s' "$1" "$2" "$3")
    rows+=("$line")
    echo "$line"
}

# A failing stage's log: its last lines and where the rest is.
show_log() {
    tail -n 40 "$1" | sed 's/^/    | /'
    echo "    log: $1"
}

# run LOG COMMAND...: runs COMMAND with its output in LOG; sets rc and took.
run() {
    local log=$1 start=$EPOCHREALTIME
    shift
    rc=0
    "$@" >"$log" 2>&1 </dev/null || rc=$?
    took=$(since "$start")
}

# check STAGE LOG COMMAND...: a stage that is one test of its own.
check() {
    local stage=$1 log=$2
    shift 2
    run "$log" "$@"
    if [ "$rc" = 0 ]; then
        passed=$((passed + 1))
        row "$stage" "$took" "ok"
    else
        failed=$((failed + 1))
        row "$stage" "$took" "FAILED (exit $rc)"
        show_log "$log"
    fi
}

# step STAGE LOG COMMAND...: a stage that prepares tests (a build); it counts
# as one failed test when it fails. Returns its command's status.
step() {
    local stage=$1 log=$2
    shift 2
    run "$log" "$@"
    if [ "$rc" = 0 ]; then
        row "$stage" "$took" "ok"
        return 0
    fi
    failed=$((failed + 1))
    row "$stage" "$took" "FAILED (exit $rc)"
    show_log "$log"
    return 1
}

# ctest_stage STAGE LOG CTEST-ARGUMENTS...: CTest's tests, counted as CTest
# counts them: its summary line ("N% tests passed, F tests failed out of T",
# where T leaves out disabled tests) and its list of tests that did not run.
ctest_stage() {
    local stage=$1 log=$2
    shift 2
    run "$log" ctest --no-tests=error "$@"
    local summary total=0 bad=0 skipped disabled verdict
    summary=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" | tail -n 1)
    [ -n "$summary" ] && read -r bad total <<<"$summary"
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
    disabled=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Disabled\)$' "$log")
    # A failure that no test accounts for (no tests, CTest's own error) is one
    # failed test of its own.
    if [ "$rc" != 0 ] && [ "$bad" = 0 ]; then
        bad=1
        total=$((total + 1))
    fi
    passed=$((passed + total - bad - skipped))
    failed=$((failed + bad))
    verdict="$((total - bad - skipped)) passed, $bad failed"
    [ "$skipped" != 0 ] && verdict="$verdict, $skipped skipped"
    [ "$disabled" != 0 ] && verdict="$verdict, $disabled disabled"
    if [ "$bad" = 0 ]; then
        row "$stage" "$took" "ok: $verdict"
    else
        row "$stage" "$took" "FAILED: $verdict"
        show_log "$log"
    fi
}

echo "scripts/test.sh: logs in $logs/"

run "$logs/packages.log" need_packages "${packages[@]}"
if [ "$rc" != 0 ]; then
    failed=$((failed + 1))
    row "packages" "$took" "FAILED (exit $rc): nothing else can run"
    show_log "$logs/packages.log"
else
    row "packages" "$took" "ok"

    check "include rules" "$logs/includes.log" \
        sh -c 'python3 scripts/check_includes.py --self-test && python3 scripts/check_includes.py'
    run "$logs/format.log" bash scripts/check_format.sh
    if [ "$rc" = 0 ]; then
        passed=$((passed + 1))
        row "format" "$took" "ok"
    elif [ "${QXRES_FORMAT_GATE:-1}" = 1 ]; then
        failed=$((failed + 1))
        row "format" "$took" "FAILED: unformatted sources"
        show_log "$logs/format.log"
    else
        row "format" "$took" "unformatted sources, listed only (QXRES_FORMAT_GATE=0)"
        show_log "$logs/format.log"
    fi

    build() {
        cmake --preset "$1" -DQXRES_WARNINGS_AS_ERRORS=ON && cmake --build --preset "$1" -j "$jobs"
    }
    for preset in "${presets[@]}"; do
        if step "$preset build" "$logs/$preset-build.log" build "$preset"; then
            ctest_stage "$preset tests" "$logs/$preset-tests.log" --preset "$preset" -j "$jobs"
        else
            row "$preset tests" "-" "not run: the build failed"
        fi
    done

    # The release files' tests are a project of their own.
    if step "release files" "$logs/package.log" bash scripts/package.sh &&
        step "release tests: setup" "$logs/package-tests-setup.log" \
            cmake -S tests/packaging/artifacts -B build/package-tests -G Ninja \
            -DQXRES_TEST_JOBS="$jobs"; then
        ctest_stage "release tests" "$logs/package-tests.log" --test-dir build/package-tests \
            -j 3 --output-on-failure
    else
        row "release tests" "-" "not run: the release files are not made"
    fi

    if [ "$fuzz_seconds" -gt 0 ]; then
        run "$logs/fuzz.log" bash tests/fuzz/run.sh "$fuzz_seconds"
        # One line per target: "NAME: RUNS executions in Ss, exit RC, K finding(s)".
        good=$(grep -cE '^[a-z]+: .* executions in .*, exit 0, 0 finding\(s\)$' "$logs/fuzz.log")
        ran=$(grep -cE '^[a-z]+: .* executions in .*, exit [0-9]+, [0-9]+ finding\(s\)$' "$logs/fuzz.log")
        bad=$((ran - good))
        [ "$rc" != 0 ] && [ "$bad" = 0 ] && bad=1
        passed=$((passed + good))
        failed=$((failed + bad))
        if [ "$rc" = 0 ] && [ "$bad" = 0 ]; then
            row "fuzz (${fuzz_seconds}s each)" "$took" "ok: $good targets, no finding"
        else
            row "fuzz (${fuzz_seconds}s each)" "$took" "FAILED: $good passed, $bad failed"
            show_log "$logs/fuzz.log"
        fi
    else
        row "fuzz" "-" "skipped (QXRES_FUZZ_SECONDS=0)"
    fi
fi

echo
printf '%-22s %7s  %s\n' "STAGE" "TIME" "VERDICT"
printf '%s\n' "${rows[@]}"
printf '%-22s %7s\n' "all" "$(since "$run_start")"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
