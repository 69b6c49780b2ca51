#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The entry functions of the fuzz targets. libFuzzer drives them through fuzz/fuzz_main.cpp; the
// regression driver in tests/fuzz runs every checked-in corpus file and past crash input through
// them under any compiler. Each takes arbitrary bytes and returns 0; a broken promise (a link left
// open, a database that reads back differently, ...) ends in FuzzRequire.
using FuzzEntry = int (*)(const std::uint8_t *data, std::size_t size);

struct FuzzTarget {
    const char *name; // also the folder of its corpus: fuzz/corpus/<name>, fuzz/crashes/<name>
    FuzzEntry entry;
};

const std::vector<FuzzTarget> &FuzzTargets();
const FuzzTarget *FindFuzzTarget(const std::string &name);

// Database file: read, write, read again; the second read must equal the first.
int FuzzDatabase(const std::uint8_t *data, std::size_t size);
// Program settings file: load, save, load again; every field must come back as loaded.
int FuzzSettings(const std::uint8_t *data, std::size_t size);
// Profile: read and checked; one that is taken, applied, saved and read again holds the same values.
int FuzzProfile(const std::uint8_t *data, std::size_t size);
// Settings read of older firmware: every reply of the text queries, the version reply included.
int FuzzTextRead(const std::uint8_t *data, std::size_t size);
// Settings read of newer firmware: the four framed records, with fuzzed headers, lengths, codes
// and checksums as well as raw bytes; the records that pass go through the decoders.
int FuzzFrameRead(const std::uint8_t *data, std::size_t size);
// Settings write on either path: echoes, acknowledgements, counted steps, frame replies.
int FuzzWrite(const std::uint8_t *data, std::size_t size);
// Debug-log service commands: the size reply, the chunks, the clear reply.
int FuzzDebugLog(const std::uint8_t *data, std::size_t size);

// When a target's promise is broken: throws in the regression driver (so one input fails one
// test), aborts under libFuzzer (so the input is kept as a crash).
void FuzzRequire(bool ok, const char *what);
void FuzzThrowOnFailure(bool enable);
