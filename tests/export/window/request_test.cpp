#include <gtest/gtest.h>

#include "export/window/export001.h"

namespace listexport {
namespace {

TEST(ExportRequest, ParameterQueueHoldsOneTextRowPerParameter) {
    core::Queue parameters = makeParameterQueue();
    addParameter(parameters, "1,2,3,");
    addParameter(parameters, ";");
    ASSERT_EQ(parameters.records(), 2u);
    parameters.get(1);
    EXPECT_EQ(parameters.text(1), "1,2,3,");
    parameters.get(2);
    EXPECT_EQ(parameters.text(1), ";");
}

}  // namespace
}  // namespace listexport
