#pragma once
// Timing of a benchmark's two sides, run in turns: the program's own work in this process, the
// anchor as a child process. Both in CPU time (the machine is shared with other builds) and wall
// time; medians over the rounds.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct Times {
    double cpu = 0, wall = 0;
};

inline double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Times work in this process (RUSAGE_SELF) or in the children it waits for (RUSAGE_CHILDREN).
template <class Work>
Times timed(int who, Work&& work) {
    const double cpu = cpuSeconds(who), wall = wallSeconds();
    work();
    return {cpuSeconds(who) - cpu, wallSeconds() - wall};
}

// Runs a shell command; a failing anchor ends the benchmark.
inline void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

class Rounds {
  public:
    void add(const Times& ours, const Times& theirs) {
        ours_.push_back(ours);
        theirs_.push_back(theirs);
        std::printf("round %zu: ours %.2f s cpu %.2f s wall, anchor %.2f s cpu %.2f s wall\n",
                    ours_.size(), ours.cpu, ours.wall, theirs.cpu, theirs.wall);
    }
    static double median(const std::vector<Times>& times, double Times::*part) {
        std::vector<double> values;
        for (const Times& t : times) values.push_back(t.*part);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    Times ours() const { return {median(ours_, &Times::cpu), median(ours_, &Times::wall)}; }
    Times theirs() const { return {median(theirs_, &Times::cpu), median(theirs_, &Times::wall)}; }

  private:
    std::vector<Times> ours_, theirs_;
};

inline double loadAverage() {
    double load = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

}  // namespace bench
