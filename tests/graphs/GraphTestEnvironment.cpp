#include "kit/InterfaceFonts.h"

#include <gtest/gtest.h>

namespace {

// The program registers its fonts at start; the graphs' labels are measured in them.
class GraphTestEnvironment : public testing::Environment {
public:
    void SetUp() override { InterfaceFonts::shared().registerFontFiles(InterfaceFonts::resourceFontFolder); }
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new GraphTestEnvironment);

} // namespace
