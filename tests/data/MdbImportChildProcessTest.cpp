// The child process the Access reader runs in: its answer, its data error and its notes come
// back; a crash, a hang without using the processor, endless computing or endless memory end
// the child and leave an empty result.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "data/Driver.h"
#include "data/mdb/ChildProcess.h"

namespace tv::test {
namespace {

using driver::mdb::ChildLimits;
using driver::mdb::Report;
using driver::mdb::runInChild;

constexpr ChildLimits kLimits{1, 64u << 20, 2};

TEST(ChildProcess, BringsBackTheBytesTheNotesAndTheDataError) {
    std::vector<std::string> notes;
    const auto answer = runInChild(
        [](const Report& report) {
            report("half");
            report(std::string(100000, 'n'));
            return std::string("copy\0bytes", 10);
        },
        kLimits, [&](const std::string& note) { notes.push_back(note); });
    ASSERT_TRUE(answer.bytes);
    EXPECT_EQ(*answer.bytes, std::string("copy\0bytes", 10));
    EXPECT_EQ(notes, (std::vector<std::string>{"half", std::string(100000, 'n')}));

    const auto failed = runInChild(
        [](const Report&) -> std::string {
            driver::fail(-2147217843, "Not a valid password.", "Microsoft JET Database Engine",
                         "28000");
        },
        kLimits, [](const std::string&) {});
    ASSERT_TRUE(failed.error);
    EXPECT_FALSE(failed.bytes);
    EXPECT_EQ(failed.error->Number, -2147217843);
    EXPECT_EQ(failed.error->Description, "Not a valid password.");
    EXPECT_EQ(failed.error->Source, "Microsoft JET Database Engine");
    EXPECT_EQ(failed.error->SQLState, "28000");
}

TEST(ChildProcess, ACrashOrALimitReachedLeavesNoResult) {
    const std::function<std::string(const Report&)> faults[] = {
        [](const Report&) -> std::string { std::abort(); },
        [](const Report&) -> std::string { throw std::runtime_error("not a data error"); },
        [](const Report&) -> std::string {
            for (;;) pause();  // waits without using the processor: the wall clock ends it
        },
        [](const Report&) -> std::string {
            std::atomic<unsigned long> n = 0;
            for (;;) n.fetch_add(1, std::memory_order_relaxed);
        },
        [](const Report&) -> std::string {
            std::vector<std::string> hoard;
            for (;;) hoard.emplace_back(1 << 20, 'x');
        },
    };
    for (const auto& fault : faults) {
        const auto result = runInChild(fault, kLimits, [](const std::string&) {});
        EXPECT_FALSE(result.bytes);
        EXPECT_FALSE(result.error);
    }
}

}  // namespace
}  // namespace tv::test
