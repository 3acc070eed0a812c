#pragma once
// Work on a list split into consecutive parts, one per core, for work that is worth it only
// on long lists: the first part runs on the calling thread, the others on threads of their
// own, and it returns once all are done. The first exception of a part, in the order of the
// parts, is raised again on the calling thread.

#include <QThread>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace ParallelParts {

// How many parts count items make with at least minimumPerPart items each, on the cores here.
inline std::size_t PartsFor(std::size_t count, std::size_t minimumPerPart)
{
    const auto cores = std::size_t(std::max(1, QThread::idealThreadCount()));
    return std::clamp<std::size_t>(count / std::max<std::size_t>(1, minimumPerPart), 1, cores);
}

// Calls work(part, begin, end) for parts consecutive ranges that cover 0..count.
template <typename Work> void Run(std::size_t count, std::size_t parts, const Work &work)
{
    parts = std::max<std::size_t>(1, parts);
    std::vector<std::exception_ptr> failed(parts);
    const auto runPart = [&](std::size_t part) {
        try {
            work(part, count * part / parts, count * (part + 1) / parts);
        } catch (...) {
            failed[part] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    for (std::size_t part = 1; part < parts; ++part)
        threads.emplace_back(runPart, part);
    runPart(0);
    for (std::thread &thread : threads)
        thread.join();
    for (const std::exception_ptr &failure : failed)
        if (failure)
            std::rethrow_exception(failure);
}

}   // namespace ParallelParts
