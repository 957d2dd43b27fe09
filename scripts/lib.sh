# shellcheck shell=sh
# Shared steps of the test command and the fuzz script (sourced).

# cores: the cores this command may use: those it may run on (taskset, a cpuset), within
# its cgroup's CPU quota. nproc alone takes OMP_NUM_THREADS, a setting of other programs,
# for it.
cores() {
    n=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)
    quota=$(cpu_quota)
    if [ -n "$quota" ] && [ "$quota" -lt "$n" ]; then
        n=$quota
    fi
    echo "$n"
}

# cpu_quota: the least CPU quota, in whole cores rounded up, of this process's cgroup and
# those above it (cgroup v2's cpu.max, v1's cpu.cfs_quota_us); nothing when none is set.
cpu_quota() {
    least=""
    while IFS=: read -r _ controllers path; do
        case ",$controllers," in
        ,,) roots="/sys/fs/cgroup" ;;
        *,cpu,*) roots="/sys/fs/cgroup/cpu /sys/fs/cgroup/cpu,cpuacct /sys/fs/cgroup/cpuacct,cpu" ;;
        *) continue ;;
        esac
        for root in $roots; do
            [ -d "$root" ] || continue
            # Inside a container the cgroup's path may lie outside the mounted tree, whose
            # root is then the container's own: the root is read as well.
            dir=$root${path%/}
            while :; do
                q=$(cgroup_quota "$dir")
                if [ -n "$q" ] && { [ -z "$least" ] || [ "$q" -lt "$least" ]; }; then
                    least=$q
                fi
                if [ "$dir" = "$root" ] || [ "$dir" = / ]; then
                    break
                fi
                dir=$(dirname "$dir")
            done
        done
    done </proc/self/cgroup
    echo "$least"
}

# cgroup_quota DIR: the quota DIR sets, in whole cores rounded up; nothing when none.
cgroup_quota() {
    quota=""
    period=""
    if [ -r "$1/cpu.max" ]; then
        read -r quota period <"$1/cpu.max" || return 0
    elif [ -r "$1/cpu.cfs_quota_us" ] && [ -r "$1/cpu.cfs_period_us" ]; then
        read -r quota <"$1/cpu.cfs_quota_us" || return 0
        read -r period <"$1/cpu.cfs_period_us" || return 0
    fi
    case "$quota" in
    '' | max | -*) return 0 ;;
    esac
    [ "${period:-0}" -gt 0 ] || return 0
    echo $(((quota + period - 1) / period))
}

# cache_value FOLDER NAME: the value of NAME in FOLDER's CMake cache.
cache_value() {
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" 2>/dev/null | head -n 1
}

# configure_afresh_unless FOLDER CC CXX [NAME=VALUE...]: forgets FOLDER's configuration when
# it was made with other compilers or other values: cmake would otherwise keep the old
# values, or, for a compiler, start again from the compiler alone and drop every other
# option given.
configure_afresh_unless() {
    folder=$1
    [ -f "$folder/CMakeCache.txt" ] || return 0
    reason=$(cache_differs "$@")
    [ -n "$reason" ] || return 0
    echo "$folder: configured afresh ($reason)"
    rm -rf "$folder/CMakeCache.txt" "$folder/CMakeFiles"
}

# require_cache FOLDER CC CXX [NAME=VALUE...]: fails unless FOLDER was configured so.
require_cache() {
    reason=$(cache_differs "$@")
    if [ -n "$reason" ]; then
        echo "$1 is not the build asked for: $reason" >&2
        return 1
    fi
}

# cache_differs FOLDER CC CXX [NAME=VALUE...]: what of FOLDER's cache differs from these
# compilers and values; nothing when all match. Compilers are compared as found in PATH,
# as cmake finds them: a cache configured again with a compiler's bare name may keep the
# name as given (cmake 3.25 does so for clang-14) instead of its path.
cache_differs() {
    folder=$1
    cc=$(in_path "$2")
    cxx=$(in_path "$3")
    shift 3
    differs=""
    for pair in "CMAKE_C_COMPILER=$cc" "CMAKE_CXX_COMPILER=$cxx" "$@"; do
        name=${pair%%=*}
        have=$(cache_value "$folder" "$name")
        case "$name" in
        CMAKE_C_COMPILER | CMAKE_CXX_COMPILER) [ -z "$have" ] || have=$(in_path "$have") ;;
        esac
        [ "$have" = "${pair#*=}" ] || differs="$differs${differs:+, }$name is ${have:-unset}, not ${pair#*=}"
    done
    echo "$differs"
}

# in_path PROGRAM: PROGRAM's path as found in PATH; PROGRAM itself when not found.
in_path() {
    command -v "$1" || echo "$1"
}
