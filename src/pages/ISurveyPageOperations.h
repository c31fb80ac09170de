#pragma once

#include "protocol/CommandSpec.h"

#include <QString>

// The survey pages' operations the page dispatch calls by name. Each answers
// the record it is given with page replies (sentence 401) of its own.
class ISurveyPageOperations
{
public:
    virtual ~ISurveyPageOperations() = default;

    virtual void NewvalNewSurvey(const tagCmdSpec &command) = 0;
    virtual void NewvalSurveyTemplate(const tagCmdSpec &command) = 0;
    virtual void NewvalSelectDirPage(const tagCmdSpec &command) = 0;
    virtual void RequestNewSurvey(const tagCmdSpec &command) = 0;
    virtual void RequestSurveyTemplate(const tagCmdSpec &command) = 0;
    virtual void OKSurveyTemplate(const tagCmdSpec &command) = 0;
    // Operator GUI command 461: the projection the next new survey uses.
    virtual void setNewSurveyProjection(const QString &projection) = 0;
};
