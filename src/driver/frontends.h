// The front-ends of a run, one row each.
//
// How it works: a row says which front-ends of the command line it serves,
// which input files its reader takes (by suffix) and how it reads one, the
// hooks it runs after parsing and after grounding, and the model and check
// callbacks of the search.  The pipeline looks up the row of the selected
// front-end once (FrontendRowOf) and, for every input file, the row whose
// reader takes it (ReaderRowOf); a file of no row goes to the rule reader.
// Every reader, hook and callback of a row is handed the run's state
// (run_state.h); the pipeline binds it into the callbacks of the search.
//
// Invariants: every Frontend value is served by exactly one row; a suffix
// belongs to one row at most; a null hook or callback is not called.
#pragma once

#include <cstdio>

#include "core/atomset.h"
#include "core/ground_program.h"
#include "core/program.h"
#include "core/read_status.h"
#include "core/options.h"
#include "generator/generate.h"

namespace velmor::driver {

struct RunState;

// A model or check callback of a row: the search's callback with the run's
// state in front.
using RowCallback = bool (*)(RunState& run, generator::MODEL_GENERATOR* generator,
                             const INTERPRET* facts, const GINTERPRET* model);

struct FrontendRow {
    // Whether the row serves the front-end chosen on the command line.
    bool (*serves)(Frontend frontend);
    // The suffixes of the files the row's reader takes; null when unused.
    const char* suffixes[2];
    // The refusal for such a file while the row is not selected; null when
    // the file is read anyway.
    const char* notSelected;
    // Reads one open file of the row (`name` is the file's name) into the
    // program, counting its errors in the status.
    void (*read)(RunState& run, const char* name, FILE* file, Program& program, ReadStatus& status);
    // Changes the program read before it is rewritten.
    void (*afterParsing)(RunState& run, Program& program);
    // Changes the ground program before the search.
    void (*afterGrounding)(RunState& run, GroundProgram& ground);
    RowCallback model;
    RowCallback check;
    // Prints what a search that a signal stopped found and has not printed.
    void (*stopped)(RunState& run, generator::MODEL_GENERATOR& generator);
    // Prints the one model that grounding decided alone (its decided
    // atoms), where the row prints it otherwise than its model callback
    // does; null: the model callback prints it.
    void (*decided)(RunState& run, const INTERPRET* facts);
};

// The row serving `frontend`.
const FrontendRow& FrontendRowOf(Frontend frontend);
// The row whose reader takes the file `name`, or null.
const FrontendRow* ReaderRowOf(const char* name);

bool EndsWith(const char* name, const char* suffix);

}  // namespace velmor::driver
