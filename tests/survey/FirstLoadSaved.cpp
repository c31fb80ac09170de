// The first load of a sounder group in the life of a process also saves; the
// survey test cases run in any order and in one process or many, so that save
// happens here, before any of them, on a file of its own.
#include "survey/CSurveyData.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FirstLoadSaved : public ::testing::Environment
{
public:
    void SetUp() override
    {
        QTemporaryDir dir;
        CSurveyData survey(dir.filePath(QStringLiteral("SurveyInfo.ini")));
        survey.loadSounderSettings(QStringLiteral("XJ2040_1"));
    }
};

::testing::Environment *const firstLoadSaved = ::testing::AddGlobalTestEnvironment(new FirstLoadSaved);

} // namespace
