// log4cplus is initialised once for the whole test program, as the executive
// does for its life: an Initializer per case would shut the library down when
// the case ends, and the next case of the same process would log into a
// library that is gone.
#include <gtest/gtest.h>
#include <log4cplus/initializer.h>

#include <memory>

namespace {

class LogLibraryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { m_initializer = std::make_unique<log4cplus::Initializer>(); }
    void TearDown() override { m_initializer.reset(); }

private:
    std::unique_ptr<log4cplus::Initializer> m_initializer;
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new LogLibraryEnvironment);

} // namespace
