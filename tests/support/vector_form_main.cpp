// The main of the test programs that run once per form of the hot loops.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "support/vector_forms.h"

namespace {

// What ctest takes for a skipped test (SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* name = std::getenv("SEGUE_VECTOR_FORM");
    if (name != nullptr && *name != '\0') {
        const std::optional<segue::VectorForm> form = segue::vectorFormNamed(name);
        if (!form) {
            std::fprintf(stderr, "SEGUE_VECTOR_FORM must be plain, avx2 or avx512, not '%s'\n", name);
            return 2;
        }
        if (!segue::processorRuns(*form)) {
            std::printf("skipped: this build or processor does not run the %s form\n", name);
            return kSkipped;
        }
        segue::testing::forcedVectorForm() = *form;
        segue::limitVectorForms(*form);
    }
    return RUN_ALL_TESTS();
}
