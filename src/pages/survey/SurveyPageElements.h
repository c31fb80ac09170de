#pragma once

#include <QString>

class CSurveyData;

// The element lists of the survey pages, each element followed by ",".
// Every text from settings, folders or the operator loses its double quotes
// on the way: elements are quoted pairs that nothing escapes, so one quote
// would end a value early and garble the rest of the page.
namespace surveypage {

// The survey page; existingLabel is the description of HS_EXIST_SURVEY_NAME.
QString surveyPage(CSurveyData &survey, const QString &existingLabel);
// The survey template page.
QString templatePage(CSurveyData &survey);
// A text element, every flag "1".
QString textElement(const QString &id, const QString &label, const QString &value);
// The template page's raw data structure element; every '\' doubled.
QString structureElement(const QString &structure);
// The directory page: the path caption, the folder list and with button the "cd.." button.
QString directoryElements(const QString &absolutePath, const QString &listing, bool button);

} // namespace surveypage
