#pragma once

#include <cstddef>
#include <functional>

// Large model files are read in blocks on worker threads and joined in file order.
namespace readerthreads {

// How many blocks a reader splits work of `units` (bytes, records) into: one per worker thread,
// none smaller than `smallest` units, at least one.
size_t blockCount(size_t units, size_t smallest);

// Runs work(0) ... work(count - 1), beside each other when count > 1, and returns when all have
// ended. The calling thread reads blocks too, and takes every block no worker has started.
// Workers are offered blocks only while processors are spare: on a machine whose processors are
// all busy the caller reads every block itself instead of waiting for workers to be given a turn.
// The workers are shared by every reader and kept for the life of the program. The first
// exception a block throws (in block order) is thrown again here, after every block has stopped,
// so the caller's buffers are never in use when it unwinds.
void forEachBlock(size_t count, const std::function<void(size_t)>& work);

}  // namespace readerthreads
