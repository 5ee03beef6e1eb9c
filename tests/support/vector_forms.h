#pragma once

// Which forms of the hot loops a test program runs. ctest runs the unit and reference
// tests once per form, naming it in SEGUE_VECTOR_FORM (plain, avx2 or avx512): the
// program's main (vector_form_main.cpp) limits every transition to that form, so the
// plain run is what a processor without AVX2 draws. Run by hand without it, a program
// runs every form this processor runs.

#include <optional>
#include <vector>

#include "common/cpu_features.h"

namespace segue::testing {

// The form named in SEGUE_VECTOR_FORM, if one is.
inline std::optional<VectorForm>& forcedVectorForm() {
    static std::optional<VectorForm> forced;
    return forced;
}

// The forms a test that compares forms draws in: the forced one, or every one this
// processor runs.
inline std::vector<VectorForm> formsUnderTest() {
    if (forcedVectorForm()) return {*forcedVectorForm()};
    std::vector<VectorForm> forms;
    for (const VectorForm form : {VectorForm::Plain, VectorForm::Simd128, VectorForm::Avx2, VectorForm::Avx512}) {
        if (processorRuns(form)) forms.push_back(form);
    }
    return forms;
}

}  // namespace segue::testing
