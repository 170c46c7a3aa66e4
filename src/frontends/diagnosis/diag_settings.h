// Settings of the diagnosis front-end.
//
// How it works: the driver fills one DiagnosisSettings from the command
// line and puts it into the front-end's state (diag.h) before any file is
// read; the reader (which checks the weights of hypotheses), the rewriting
// and the output read it there.  Hypotheses and observations files are read with no
// diagnosis family selected too.
#pragma once

#include "generator/generate.h"

namespace velmor::diagnosis {

enum class Family { kNone, kAbductive, kReiter };

struct DiagnosisSettings {
    // -FD... abductive, -FR... Reiter's diagnosis, or none selected.
    Family family = Family::kNone;
    // 0 general, 1 subset-minimal, 2 single error, 3 minimal cost.
    int variant = 0;
    // -silent: no empty line after each diagnosis.
    bool silent = false;
    // The search options of the command line, for the searches that check
    // a candidate of the subset-minimal variants for a smaller diagnosis.
    velmor::generator::SearchOptions search;
};

}  // namespace velmor::diagnosis
