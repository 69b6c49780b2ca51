/*
 * Holds the fuzz targets' name table and turns a broken promise into an exception or a process
 * abort, depending on one process-wide switch that starts out at abort.
 */
#include "fuzz/targets/fuzz_targets.h"

#include "fuzz/targets/harness.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {
bool throwOnFailure = false;
}

void FuzzThrowOnFailure(bool enable) {
    throwOnFailure = enable;
}

void FuzzRequire(bool ok, const char *what) {
    if (ok)
        return;
    if (throwOnFailure)
        throw std::runtime_error(what);
    std::fprintf(stderr, "fuzz target promise broken: %s\n", what);
    std::abort();
}

const QTemporaryDir &FuzzFolder() {
    // Created on the first call and shared by later ones; normal exit removes the folder, while
    // abort() skips that destructor and leaves it behind.
    static const QTemporaryDir folder;
    return folder;
}

const std::vector<FuzzTarget> &FuzzTargets() {
    static const std::vector<FuzzTarget> targets = {
        {"database", FuzzDatabase},    {"settings", FuzzSettings}, {"text_read", FuzzTextRead},
        {"frame_read", FuzzFrameRead}, {"write", FuzzWrite},       {"debug_log", FuzzDebugLog},
        {"profile", FuzzProfile},
    };
    return targets;
}

const FuzzTarget *FindFuzzTarget(const std::string &name) {
    for (const FuzzTarget &target : FuzzTargets())
        if (name == target.name)
            return &target;
    return nullptr;
}
