// Replays every input of the fuzz corpus through the real line loop with the fuzzer's checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "line_checks.hpp"
#include "support/plan_file.hpp"

namespace {

TEST(FuzzCorpus, EveryInputIsAnsweredAsSpecified) {
    quillmark::plan::testing::PlanFile plan;
    quillmark::plan::Connection db = plan.open();
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(quillmark::fuzzing::check_session(db, bytes.str()), "") << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "the corpus is empty";
}

}  // namespace
