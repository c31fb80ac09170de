#include "pages/CSurveyPagesPending.h"

#include <utility>

CSurveyPagesPending::CSurveyPagesPending(MainWindowReply reply)
    : m_reply(std::move(reply))
{
}
