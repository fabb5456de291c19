#!/bin/sh
# Builds the fuzz targets (the file readers, the key decoder and the editor
# protocol's framing and requests) with clang's
# libFuzzer and runs one of them for a bounded time.
#   run_fuzz.sh build SOURCE_DIR OUT_DIR
#   run_fuzz.sh run OUT_DIR NAME SECONDS SEED_DIR
set -eu

# The readers and the key decoder, and what they stand on; nothing of the screen.
LIBRARY_SOURCES="files/program_files.cpp files/listing_lines.cpp files/text_lines.cpp files/source_map.cpp files/config_record.cpp z80text/symbol_table.cpp machine/machine_state.cpp platform/file_io.cpp platform/key_decoder.cpp platform/keys.cpp platform/cp866.cpp"
# The editor protocol's target also needs the debugger and the executor.
DAP_FOLDERS="cpm dap debugger machine z80text"
DAP_EXTRA="platform/host_folder.cpp platform/byte_stream.cpp"
TARGETS="intel_hex listing symbol_file config key_decoder"
CXX="${FUZZ_CXX:-clang++}"
FLAGS="-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all"

case "$1" in
build)
    src="$2"
    out="$3"
    mkdir -p "$out/obj"
    objects=""
    compile() {
        o="$out/obj/$(echo "$1" | tr / _).o"
        if [ "$1" = machine/executor.cpp ]; then
            # The executor is not what the protocol's fuzzer looks at, and under
            # the sanitizers it takes minutes to compile: plain code here.
            $CXX -std=c++20 -O1 -I"$src/src" -c "$src/src/$1" -o "$o"
            return
        fi
        # -fsanitize=fuzzer-no-link: instrumented for coverage, without a second main.
        $CXX -std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined \
            -fno-sanitize-recover=all -I"$src/src" -c "$src/src/$1" -o "$o"
    }
    for s in $LIBRARY_SOURCES; do
        compile "$s"
        objects="$objects $o"
    done
    for t in $TARGETS; do
        # shellcheck disable=SC2086
        $CXX $FLAGS -I"$src/src" "$src/tests/fuzz/fuzz_$t.cpp" $objects -o "$out/fuzz_$t"
    done
    dap_objects="$objects"
    # The executor takes a while under the sanitizers: these compile side by side.
    pids=""
    # Every source of those folders, besides what the readers' targets took.
    dap_sources="$DAP_EXTRA"
    for d in $DAP_FOLDERS; do
        for f in "$src/src/$d"/*.cpp; do
            s="$d/$(basename "$f")"
            case " $LIBRARY_SOURCES " in *" $s "*) ;; *) dap_sources="$dap_sources $s" ;; esac
        done
    done
    for s in $dap_sources; do
        compile "$s" &
        pids="$pids $!"
        dap_objects="$dap_objects $out/obj/$(echo "$s" | tr / _).o"
    done
    for p in $pids; do wait "$p"; done
    # shellcheck disable=SC2086
    $CXX $FLAGS -I"$src/src" "$src/tests/fuzz/fuzz_dap.cpp" $dap_objects -o "$out/fuzz_dap"
    ;;
run)
    out="$2"
    name="$3"
    seconds="$4"
    seeds="$5"
    work="$out/work_$name"
    rm -rf "$work"
    mkdir -p "$work/corpus"
    # The first corpus directory receives new inputs; the checked-in seeds stay untouched.
    "$out/fuzz_$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" "$seeds"
    ;;
*)
    echo "usage: $0 build SOURCE_DIR OUT_DIR | run OUT_DIR NAME SECONDS SEED_DIR" >&2
    exit 2
    ;;
esac
