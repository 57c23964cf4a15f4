// An output's procedure replaced for one test. The procedure it had comes back when the object
// goes, however the test ends, so that what one test plugs in never reaches the tests that run
// after it in the same process.
#pragma once

#include <utility>

#include "export/window/outputs.h"

namespace exporttest {

class OutputInstead {
public:
    OutputInstead(listexport::Output output, listexport::OutputProcedure procedure)
        : output_(output), previous_(listexport::outputProcedure(output)) {
        listexport::setOutputProcedure(output, std::move(procedure));
    }
    ~OutputInstead() { listexport::setOutputProcedure(output_, std::move(previous_)); }
    OutputInstead(const OutputInstead&) = delete;
    OutputInstead& operator=(const OutputInstead&) = delete;

private:
    listexport::Output output_;
    listexport::OutputProcedure previous_;
};

}  // namespace exporttest
