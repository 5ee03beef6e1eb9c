// The main of the test programs that run once per form of the hot loops.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/vector_forms.h"

namespace {

// What ctest takes for a skipped test (SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* name = std::getenv("SEGUE_VECTOR_FORM");
    if (name != nullptr && *name != '\0') {
        bool known = false;
        for (const auto form : {segue::VectorForm::Plain, segue::VectorForm::Avx2, segue::VectorForm::Avx512}) {
            if (std::strcmp(name, segue::vectorFormName(form)) != 0) continue;
            known = true;
            if (!segue::processorRuns(form)) {
                std::printf("skipped: this build or processor does not run the %s form\n", name);
                return kSkipped;
            }
            segue::testing::forcedVectorForm() = form;
            segue::limitVectorForms(form);
        }
        if (!known) {
            std::fprintf(stderr, "SEGUE_VECTOR_FORM must be plain, avx2 or avx512, not '%s'\n", name);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
